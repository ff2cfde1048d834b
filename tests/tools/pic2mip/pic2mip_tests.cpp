// pic2mip end to end: the level table, the window, the 2 x 2 halving against a plain
// rendition of it, mip-map inputs copied level by level, the bias, and every failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ToolTest.h"

namespace {

// The usage text closes the error output of each bad command line here, after any message about
// the option at fault.
const char* const USAGE =
    "Usage:   pic2mip [options] inImgFile outImgFile\n"
    "options: [-o xOff yOff] [-r xRes yRes] [-l nLevels] [-b bias] [-T title]\n";

using Pixels = std::vector<FixPixel>;

// The tests compute their expected pixels with window, halve and pyramid below and compare them
// with the file the tool wrote. Warnings leave the exit code at 0, so error text is compared apart
// from the code.
class Pic2mip : public ToolTest {};

// The window of an image stored top row first; rows are counted from the bottom, so y0 is
// the window's lowest row.
Pixels window(const Pixels& px, int w, int h, int x0, int y0, int nx, int ny) {
  // The window must lie inside the image, as nothing here checks it. With h 16, y0 2 and ny 12 the
  // stored rows 2 to 13 are taken, which leaves two rows out at the bottom and two at the top.
  Pixels out;
  for (int t = h - y0 - ny; t < h - y0; ++t)
    for (int x = x0; x < x0 + nx; ++x) out.push_back(px[size_t(t) * size_t(w) + size_t(x)]);
  return out;
}

// The next level: each byte the mean of the 2 x 2 bytes above it, rounded down; an odd last
// row or column is dropped.
Pixels halve(const Pixels& px, int w, int h) {
  // With rows stored from the top, the odd row dropped is the lowest one of the picture: of 15
  // rows, 0 to 13 are paired and row 14 is left out. A side of 1 gives an empty level.
  Pixels out;
  for (int k = 0; k < h / 2; ++k)
    for (int i = 0; i < w / 2; ++i) {
      const FixPixel &a = px[size_t(2 * k * w + 2 * i)], &b = px[size_t(2 * k * w + 2 * i + 1)];
      const FixPixel &c = px[size_t((2 * k + 1) * w + 2 * i)], &d = px[size_t((2 * k + 1) * w + 2 * i + 1)];
      // The sums are formed as int, so four bytes of 255 do not overflow before the division.
      out.push_back({uint8_t((a.r + b.r + c.r + d.r) / 4), uint8_t((a.g + b.g + c.g + d.g) / 4),
                     uint8_t((a.b + b.b + c.b + d.b) / 4), uint8_t((a.a + b.a + c.a + d.a) / 4)});
    }
  return out;
}

// Levels from a first one of w x h, halved until there are n; the table they give.
struct Pyramid {
  // Levels lie one after the other without gaps, largest first. Offsets in the table are in bytes
  // at 4 per pixel, while positions in this vector count pixels.
  Pixels pixels;
  std::vector<FixMipLevel> levels;
};
Pyramid pyramid(Pixels level, int w, int h, int n) {
  Pyramid p;
  int32_t offset = 0;
  for (int i = 0; i < n; ++i) {
    // The halving needs the old width and height, so it has to run before they are halved
    // themselves.
    if (i > 0) level = halve(level, w, h), w /= 2, h /= 2;
    p.levels.push_back({w, h, offset});
    // For 100 x 60 the offsets run 0, 24000, 30000, 31500, 31836: each adds four bytes for every
    // pixel of the level before.
    offset += 4 * w * h;
    p.pixels.insert(p.pixels.end(), level.begin(), level.end());
  }
  return p;
}

TEST_F(Pic2mip, HundredBySixty) {
  Pixels px = fixPattern(100, 60);
  writeImage("in", fixImage(100, 60, px));
  // STAMP sends the timing lines to standard output, which keeps standard error empty. Times and
  // memory vary from run to run, so they are matched by a pattern.
  RunResult r = run("pic2mip", {"in", "out"}, {{"STAMP", "stdout"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(testing::internal::RE::FullMatch(
      r.out,
      " +[0-9.]+ secs: +0 curr, +0 high,  pic2mip begin\n"
      " +[0-9.]+ secs: +0 curr, +[0-9]+ high,  pic2mip end\n"))
      << r.out;
  NativeFile f = readImage("out");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.format, fixfmt::MIPMAP);
  EXPECT_EQ(f.width, 100);
  EXPECT_EQ(f.height, 60);
  EXPECT_EQ(f.label, "Korvane V3.20 -- pic2mip output");
  // Without -l, levels are added as long as the shorter side stays at 2 or more: 60, 30, 15, 7, 3
  // makes five, and the next would be 1.
  EXPECT_EQ(f.nLevels, 5);
  EXPECT_EQ(f.mipSize, 60);
  EXPECT_EQ(f.mipBias, 0);
  EXPECT_EQ(f.mipTotal, 31908);
  // The table is written out here, so that a mistake in pyramid's own arithmetic cannot hide one
  // in the tool.
  const std::vector<FixMipLevel> want = {
      {100, 60, 0}, {50, 30, 24000}, {25, 15, 30000}, {12, 7, 31500}, {6, 3, 31836}};
  EXPECT_EQ(f.mipLevels, want);
  EXPECT_EQ(f.pixels, pyramid(px, 100, 60, 5).pixels);
  // The header of a mip-map file takes 1156 bytes, and the five levels follow with nothing after
  // them.
  EXPECT_EQ(readFile(dir.file("out")).size(), 1156u + 31908u);
}

TEST_F(Pic2mip, LevelsAndWindows) {
  struct Case {
    int w, h;
    std::vector<std::string> opts;
    int x0, y0, nx, ny, levels;
    std::string err;
  };
  // More levels than the window allows is only a warning; the largest possible number is used. For
  // 3 x 3 that is one, as the next level would be 1 x 1.
  const std::string tooHigh = "pic2mip: requested number of levels too high  1 used\n";
  const std::string exceeds =
      "pic2mip: (xOffset+xSize) exceeds input width\n"
      "        xSize reset to (width - xOffset)\n"
      "pic2mip: (yOffset+ySize) exceeds input height\n"
      "        ySize reset to (height - yOffset)\n";
  // The expected count follows from the shorter side of the window after cutting: 600 asked from
  // offset 10 of 512 leaves 502, which halves down to 3 in eight levels. A fraction in -l is
  // dropped, and 0 or a negative number counts as not given. An offset of 39 with size 1 just
  // reaches the width of 40, so only the height is reported.
  const Case cases[] = {
      {512, 512, {}, 0, 0, 512, 512, 9, ""},
      {512, 512, {"-l", "2"}, 0, 0, 512, 512, 2, ""},
      {512, 512, {"-l", "2.9"}, 0, 0, 512, 512, 2, ""},
      {512, 512, {"-o", "10", "10", "-r", "600", "600"}, 10, 10, 502, 502, 8, exceeds},
      {3, 3, {}, 0, 0, 3, 3, 1, ""},
      {3, 3, {"-l", "4"}, 0, 0, 3, 3, 1, tooHigh},
      {40, 30, {"-o", "3", "5", "-r", "17", "9"}, 3, 5, 17, 9, 3, ""},
      {40, 30, {"-o", "3", "5"}, 3, 5, 37, 25, 4, ""},
      {40, 30, {"-o", "39", "0", "-r", "1", "40"}, 39, 0, 1, 30, 1,
       "pic2mip: (yOffset+ySize) exceeds input height\n        ySize reset to (height - yOffset)\n"},
      // Sizes past 16 bits are cut like any other, not wrapped.
      {40, 30, {"-o", "3", "5", "-r", "32767", "70000"}, 3, 5, 37, 25, 4, exceeds},
      {40, 30, {"-l", "0"}, 0, 0, 40, 30, 4, ""},
      {40, 30, {"-l", "-3"}, 0, 0, 40, 30, 4, ""},
      // Wider than two rows in one block: each row has a buffer of its own.
      {12000, 6, {"-o", "1", "0"}, 1, 0, 11999, 6, 2, ""},
  };
  for (const Case& c : cases) {
    std::string tag = std::to_string(c.w) + "x" + std::to_string(c.h);
    for (const std::string& o : c.opts) tag += " " + o;
    Pixels px = fixPattern(c.w, c.h, c.w);
    writeImage("in", fixImage(c.w, c.h, px));
    std::vector<std::string> args = c.opts;
    args.push_back("in");
    args.push_back("out");
    RunResult r = run("pic2mip", args);
    ASSERT_EQ(r.exitCode, 0) << tag << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << tag;
    NativeFile f = readImage("out");
    ASSERT_EQ(f.error, "") << tag;
    // The header keeps the input's size; the table tells the window's.
    EXPECT_EQ(f.width, c.w) << tag;
    EXPECT_EQ(f.height, c.h) << tag;
    // The window is cut out first and then halved. Halving the whole image and cutting each level
    // would pair other pixels when an offset is odd, as with 3 and 5.
    Pyramid p = pyramid(window(px, c.w, c.h, c.x0, c.y0, c.nx, c.ny), c.nx, c.ny, c.levels);
    EXPECT_EQ(f.mipLevels, p.levels) << tag;
    EXPECT_EQ(f.mipSize, std::min(c.nx, c.ny)) << tag;
    // The total is where the last level ends: its offset plus its own bytes.
    EXPECT_EQ(f.mipTotal, p.levels.back().offset + 4 * p.levels.back().xRes * p.levels.back().yRes)
        << tag;
    EXPECT_EQ(f.pixels, p.pixels) << tag;
  }
}

TEST_F(Pic2mip, HalvingRoundsDown) {
  // The four pixels set below form the top left 2 x 2 block of a 4 x 4 image, at 0, 1, 4 and 5.
  // Their red adds up to 7 and their green to 1019, which give 1 and 254; rounding to nearest
  // would give 2 and 255.
  Pixels px = fixFill(16, {0, 0, 0, 0});
  px[0] = {1, 255, 0, 3};
  px[1] = {2, 255, 0, 3};
  px[4] = {2, 255, 0, 3};
  px[5] = {2, 254, 1, 3};
  writeImage("in", fixImage(4, 4, px));
  ASSERT_EQ(run("pic2mip", {"-l", "2", "in", "out"}).exitCode, 0);
  NativeFile f = readImage("out");
  ASSERT_EQ(f.pixels.size(), 20u);
  // Level 0 takes pixels 0 to 15, so 16 is the first pixel of level 1.
  EXPECT_EQ(f.pixels[16], (FixPixel{1, 254, 0, 3}));
}

TEST_F(Pic2mip, Bias) {
  writeImage("in", fixImage(8, 8, fixPattern(8, 8)));
  struct Case {
    std::string value;
    int32_t stored;
  } cases[] = {{"0.5", 32768}, {"-1", -65536}, {"1.99999", 131071}, {"abc", 0}, {"1e10", 2147483647}};
  for (const Case& c : cases) {
    RunResult r = run("pic2mip", {"-b", c.value, "in", "out"});
    ASSERT_EQ(r.exitCode, 0) << c.value << r.err;
    EXPECT_EQ(readImage("out").mipBias, c.stored) << c.value;
  }
}

// A mip-map input of 16 x 16 whose level 1 is not the halving of level 0, so a copied level
// shows itself; levels 2 and 3 as listed.
NativeDesc mipInput(int32_t bias, std::vector<FixMipLevel> levels = {}) {
  NativeDesc s;
  s.format = fixfmt::MIPMAP;
  s.width = 16;
  s.height = 16;
  s.mipBias = bias;
  // Offsets add up the sizes before them: 16 x 16 x 4 = 1024, then 256 more, then 64 more.
  if (levels.empty()) levels = {{16, 16, 0}, {8, 8, 1024}, {4, 4, 1280}, {2, 2, 1344}};
  s.mipLevels = levels;
  for (const FixMipLevel& l : levels) {
    // The last argument differs with the width, so each of the default levels has a pattern of its
    // own and a level taken from the wrong place is noticed.
    Pixels px = fixPattern(l.xRes, l.yRes, 100 + l.xRes);
    // Pixels are appended in table order and the offsets are not looked at. A table with a gap
    // needs the filler pixels added by the caller.
    s.pixels.insert(s.pixels.end(), px.begin(), px.end());
  }
  return s;
}

TEST_F(Pic2mip, MipMapInputIsCopiedLevelByLevel) {
  writeImage("mip", mipInput(12345));
  const Pixels l0 = fixPattern(16, 16, 116), l1 = fixPattern(8, 8, 108), l2 = fixPattern(4, 4, 104),
               l3 = fixPattern(2, 2, 102);

  // Every level copied, the bias inherited.
  ASSERT_EQ(run("pic2mip", {"mip", "out"}).exitCode, 0);
  NativeFile f = readImage("out");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.nLevels, 4);
  EXPECT_EQ(f.mipBias, 12345);
  Pixels all = l0;
  for (const Pixels* l : {&l1, &l2, &l3}) all.insert(all.end(), l->begin(), l->end());
  EXPECT_EQ(f.pixels, all);

  // A window: each copied level takes the window shifted down to it. The bias given wins.
  ASSERT_EQ(run("pic2mip", {"-o", "4", "2", "-r", "8", "12", "-b", "2", "mip", "out"}).exitCode, 0);
  f = readImage("out");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.mipBias, 131072);
  EXPECT_EQ(f.width, 16);
  // Level 2 would have the row offset 2 / 4, which rounds down to 0, while the column offset
  // becomes 1. The shorter side, 8, allows three levels, so the input's fourth is not used.
  const std::vector<FixMipLevel> want = {{8, 12, 0}, {4, 6, 384}, {2, 3, 480}};
  EXPECT_EQ(f.mipLevels, want);
  Pixels w0 = window(l0, 16, 16, 4, 2, 8, 12), w1 = window(l1, 8, 8, 2, 1, 4, 6),
         w2 = window(l2, 4, 4, 1, 0, 2, 3);
  Pixels got(f.pixels.begin(), f.pixels.end());
  Pixels expect = w0;
  expect.insert(expect.end(), w1.begin(), w1.end());
  expect.insert(expect.end(), w2.begin(), w2.end());
  EXPECT_EQ(got, expect);

  // Fewer levels asked for than the input has: only those are copied.
  ASSERT_EQ(run("pic2mip", {"-l", "2", "mip", "out"}).exitCode, 0);
  f = readImage("out");
  EXPECT_EQ(f.nLevels, 2);
  Pixels two = l0;
  two.insert(two.end(), l1.begin(), l1.end());
  EXPECT_EQ(f.pixels, two);
}

TEST_F(Pic2mip, MipMapInputCopiedOnlyWhileLevelsHalve) {
  const Pixels l0 = fixPattern(16, 16, 116), l1 = fixPattern(8, 8, 108);
  struct Case {
    std::string what;
    std::vector<FixMipLevel> levels;
    // The number of input levels taken over before the tool has to halve for itself. A level
    // counts only if it has exactly half the size and starts right where the level before it ends.
    int copied;
  } cases[] = {
      {"level 2 not a halving", {{16, 16, 0}, {8, 8, 1024}, {4, 3, 1280}, {2, 2, 1328}}, 2},
      {"level 1 not right after level 0", {{16, 16, 0}, {8, 8, 1028}}, 1},
      {"level 1 wider", {{16, 16, 0}, {9, 8, 1024}}, 1},
  };
  for (const Case& c : cases) {
    NativeDesc s = mipInput(0, c.levels);
    if (c.what == "level 1 not right after level 0") {
      // Offset 1028 is one pixel past the end of level 0, so a filler pixel goes in after its 256
      // pixels. The table then points at real data, and only the gap rules level 1 out.
      s.pixels.insert(s.pixels.begin() + 256, FixPixel{9, 9, 9, 9});
    }
    writeImage("mip", s);
    RunResult r = run("pic2mip", {"mip", "out"});
    ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
    NativeFile f = readImage("out");
    ASSERT_EQ(f.error, "") << c.what;
    // Halving goes on from the last copied level, not from level 0. With two copied it starts at
    // the 8 x 8 level and gives three levels, itself included; otherwise it starts at 16 x 16 and
    // gives four.
    Pyramid p = pyramid(c.copied == 2 ? l1 : l0, c.copied == 2 ? 8 : 16, c.copied == 2 ? 8 : 16,
                        c.copied == 2 ? 3 : 4);
    Pixels want = l0;
    if (c.copied == 2) want.insert(want.end(), p.pixels.begin(), p.pixels.end());
    else want.insert(want.end(), p.pixels.begin() + 256, p.pixels.end());
    EXPECT_EQ(f.nLevels, 4) << c.what;
    EXPECT_EQ(f.pixels, want) << c.what;
  }
}

TEST_F(Pic2mip, UsageAndBanner) {
  writeImage("in", fixImage(4, 4, fixPattern(4, 4)));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Options are also read after the file names, as the cases ending in -o and -l show. The banner
  // of -- goes to standard error and exits with 90 like a wrong command line.
  const std::vector<Case> cases = {
      {{"in"}, USAGE},
      {{"in", "out", "third"}, USAGE},
      {{"--"}, std::string("pic2mip\n\tKorvane V3.20 M5\n\n") + USAGE},
      {{"in", "out", "-o", "1"}, std::string("pic2mip: '-o' more values expected\n") + USAGE},
      {{"in", "out", "-l"}, std::string("pic2mip: '-l' more values expected\n") + USAGE},
      {{"-L", "2", "in", "out"}, std::string("pic2mip: '-L' unknown option\n") + USAGE},
  };
  for (const Case& c : cases) {
    RunResult r = run("pic2mip", c.args);
    EXPECT_EQ(r.exitCode, 90) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    // Nothing else in this test writes the output, so a file found here would mean that it was
    // created before the arguments were checked.
    EXPECT_FALSE(fileExists(dir.file("out"))) << c.args[0];
  }
}

TEST_F(Pic2mip, FailuresAndTheirCodes) {
  writeImage("in", fixImage(8, 6, fixPattern(8, 6)));
  std::string cut = makeNativeImage(fixImage(8, 6, fixPattern(8, 6)));
  // A plain image has a header of 1024 bytes, and a row of 8 pixels takes 32. Four of the six rows
  // are kept; counted from the bottom these are 5 to 2, so reading fails at scanline 1.
  writeFile(dir.file("short"), cut.substr(0, 1024 + 4 * 32));
  NativeDesc empty = mipInput(0);
  // Only the count in the header becomes 0; the levels and their pixels are still set in the
  // description.
  empty.mipNLevels = 0;
  writeImage("emptymip", empty);
  std::string mipCut = makeNativeImage(mipInput(0));
  // The cut keeps the header, all of level 0 and three rows of level 1. Those are rows 7, 6 and 5
  // from the bottom, so the error names scanline 4 of the copied level.
  writeFile(dir.file("mipshort"), mipCut.substr(0, 1156 + 1024 + 3 * 32));
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  // Each kind of failure has its own code: 10 for input that cannot be opened, 11 for output that
  // cannot be created, 13 for reading, 14 for writing and 91 for values out of range. Offsets 8
  // and 6 equal the image's width and height and are the first ones refused. Opening /dev/full
  // succeeds, so its failure shows only when the header is written.
  const std::vector<Case> cases = {
      {{"missing", "out"}, 10, "TAVopenImage: Error opening 'missing'\nTAVopenImage: No such file or directory\n"},
      {{"in", "no/dir/out"}, 11, "creatTAVImage: Error opening 'no/dir/out'\ncreatTAVImage: No such file or directory\n"},
      {{"in", "/dev/full"}, 14, "TAVputHeader: Error writing header\nTAVputHeader: '/dev/full': No space left on device\n"},
      {{"-o", "8", "0", "in", "out"}, 91, "pic2mip: offset out of range\n"},
      {{"-o", "0", "6", "in", "out"}, 91, "pic2mip: offset out of range\n"},
      {{"-o", "-1", "0", "in", "out"}, 91, "pic2mip: offset out of range\n"},
      {{"-r", "0", "4", "in", "out"}, 91, "pic2mip: window size out of range\n"},
      {{"-r", "4", "-4", "in", "out"}, 91, "pic2mip: window size out of range\n"},
      {{"short", "out"}, 13,
       "TAVfstrm2rgba8: Error in file read\npic2mip: Error at scanline (1 -1)\n"},
      {{"emptymip", "out"}, 13, "pic2mip: no pixels in input image (0 0)\n"},
      {{"mipshort", "out"}, 13,
       "TAVfstrm2rgba8: Error in file read\npic2mip: Error at scanline (4 -1)\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run("pic2mip", c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args[1];
  }
}

}  // namespace
