// fusepic end to end: placements, the blend, the output's size and offsets, the messages and
// exit codes. Output pixels are checked against a plain per-pixel composite of the inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/ToolTest.h"

namespace {

const char USAGE[] =
    "Usage:   fusepic [options] backImgFile foreImgFile outImgFile\n"
    "options: [-Ff x y] [-Bb x y] [-s] [-T title]\n"
    "         [-r xRes yRes] [-o xOff yOff] [-k shrink] [-d] [-D]\n";

struct Pic {
  int w = 0, h = 0, xoff = 0, yoff = 0;
  std::vector<FixPixel> px;   // top scanline first
  int format = fixfmt::RUN6;
};

// A picture of runs of random length (1 to maxRun) and colour. Foreground alphas come from a
// small set that holds 0, 255 and values in between; colours are not held below the alpha, so
// some sums go past 255.
Pic pattern(int w, int h, int xoff, int yoff, unsigned seed, int maxRun, bool fore) {
  std::mt19937 rng(seed);
  const uint8_t alphas[] = {0, 255, 128, 1, 254, 60, 200};
  Pic p{w, h, xoff, yoff, {}, fixfmt::RUN6};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      const int n = std::min(w - x, int(rng() % maxRun) + 1);
      FixPixel c{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()),
                 fore ? alphas[rng() % 7] : uint8_t(rng() % 2 ? 255 : rng())};
      for (int i = 0; i < n; ++i, ++x) p.px.push_back(c);
    }
  }
  return p;
}

void writePic(const std::string& path, const Pic& p) {
  NativeDesc s;
  s.width = p.w, s.height = p.h, s.xoffset = p.xoff, s.yoffset = p.yoff;
  s.format = p.format;
  s.pixels = p.px;
  if (p.format == fixfmt::RUN2MAP) {
    for (const FixPixel& c : p.px)
      if (std::find(s.cmap.begin(), s.cmap.end(), c) == s.cmap.end()) s.cmap.push_back(c);
  }
  writeNativeImage(path, s);
}

FixPixel over(FixPixel b, FixPixel f) {
  if (f.a == 0) return b;
  if (f.a == 255) return {f.r, f.g, f.b, 255};
  auto ch = [&](int fc, int bc) { return uint8_t(std::min(255, fc + ((bc * (255 - f.a)) >> 8))); };
  return {ch(f.r, b.r), ch(f.g, b.g), ch(f.b, b.b), ch(f.a, b.a)};
}

// The composite pixel by pixel: the foreground's left column over background column dX, its
// top scanline dY scanlines below the background's top one.
std::vector<FixPixel> composite(const Pic& bg, const Pic& fg, int dX, int dY) {
  std::vector<FixPixel> out = bg.px;
  for (int y = 0; y < bg.h; ++y) {
    const int fy = y - dY;
    if (fy < 0 || fy >= fg.h) continue;
    for (int x = 0; x < bg.w; ++x) {
      const int fx = x - dX;
      if (fx < 0 || fx >= fg.w) continue;
      out[size_t(y) * bg.w + x] = over(out[size_t(y) * bg.w + x], fg.px[size_t(fy) * fg.w + fx]);
    }
  }
  return out;
}

// Checks a written output: the background's size, the given offsets, maximal runs per
// scanline and the expected pixels.
void expectOutput(const std::string& path, const Pic& bg, int xoff, int yoff,
                  const std::vector<FixPixel>& want) {
  NativeFile f = readNativeImage(readFile(path));
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.format, fixfmt::RUN6);
  EXPECT_EQ(f.width, bg.w);
  EXPECT_EQ(f.height, bg.h);
  EXPECT_EQ(f.xoffset, xoff);
  EXPECT_EQ(f.yoffset, yoff);
  ASSERT_EQ(f.runs.size(), size_t(bg.h));
  for (int y = 0; y < bg.h; ++y) {
    std::vector<FixPixel> row(f.pixels.begin() + y * bg.w, f.pixels.begin() + (y + 1) * bg.w);
    ASSERT_EQ(f.runs[y], fixRuns(row)) << "runs of scanline " << bg.h - 1 - y << " not merged";
  }
  ASSERT_EQ(f.pixels.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const FixPixel &g = f.pixels[i], &w = want[i];
    ASSERT_EQ(g, w) << "pixel " << i % bg.w << " of scanline " << bg.h - 1 - int(i / bg.w)
                    << ": got " << int(g.r) << "," << int(g.g) << "," << int(g.b) << ","
                    << int(g.a) << " want " << int(w.r) << "," << int(w.g) << "," << int(w.b)
                    << "," << int(w.a);
  }
}

struct Placement {
  const char* name;
  int fw, fh, fxoff, fyoff;          // foreground size and own offsets
  std::vector<std::string> opts;
  int dX, dY;                        // where it lands on the background
  int outX, outY;                    // the output's offsets
};

// Background: 40 x 30 at (100, 200).
const Placement placements[] = {
    {"inside", 10, 8, 110, 210, {}, 10, 12, 100, 200},
    {"over the left edge", 10, 8, 95, 210, {}, -5, 12, 100, 200},
    {"over the right edge", 10, 8, 135, 210, {}, 35, 12, 100, 200},
    {"over the top", 10, 8, 110, 225, {}, 10, -3, 100, 200},
    {"over the bottom", 10, 8, 110, 196, {}, 10, 26, 100, 200},
    {"out on every side", 50, 40, 95, 195, {}, -5, -5, 100, 200},
    {"one column and one scanline", 10, 8, 139, 229, {}, 39, -7, 100, 200},
    {"same size and place", 40, 30, 100, 200, {}, 0, 0, 100, 200},
    {"-F replaces its offsets", 10, 8, 500, 500, {"-F", "110", "210"}, 10, 12, 100, 200},
    {"-f adds to them", 10, 8, 110, 210, {"-f", "3", "-2"}, 13, 14, 100, 200},
    {"-F then -f", 10, 8, 0, 0, {"-f", "1", "1", "-F", "110", "210"}, 11, 11, 100, 200},
    {"-B replaces the background's", 10, 8, 10, 12, {"-B", "0", "0"}, 10, 10, 0, 0},
    {"-B and -b", 10, 8, 15, 16, {"-b", "5", "6", "-B", "0", "0"}, 10, 12, 5, 6},
    {"-b alone", 10, 8, 110, 210, {"-b", "-4", "3"}, 14, 15, 96, 203},
};

TEST(Fusepic, PlacesTheForegroundAndBlendsPixelByPixel) {
  for (const Placement& c : placements) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Pic bg = pattern(40, 30, 100, 200, 11, 9, false);
    const Pic fg = pattern(c.fw, c.fh, c.fxoff, c.fyoff, 23, 4, true);
    writePic(dir.file("back.tav"), bg);
    writePic(dir.file("fore.tav"), fg);
    std::vector<std::string> args = c.opts;
    args.insert(args.end(), {"back.tav", "fore.tav", "out.tav"});
    RunResult r = runIn(dir, "fusepic", args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    expectOutput(dir.file("out.tav"), bg, c.outX, c.outY, composite(bg, fg, c.dX, c.dY));
  }
}

// Long runs on one side and short ones on the other, so that runs of each image end inside
// runs of the other and cross the foreground's left edge; wide scanlines span several stream
// buffers. Inputs in other native formats are read the same way.
TEST(Fusepic, RunsCrossingEachOther) {
  struct Case {
    int bgRun, fgRun, bgFormat, fgFormat, fxoff;
  } cases[] = {
      {200, 3, fixfmt::RUN6, fixfmt::RUN6, 37},
      {2, 150, fixfmt::RUN6, fixfmt::RUN6, -41},
      {1, 1, fixfmt::RGBA8PIX, fixfmt::RUN6, 5},
      {60, 7, fixfmt::RUN6, fixfmt::RUN2MAP, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bgRun * 1000 + c.fgRun);
    TempDir dir;
    Pic bg = pattern(700, 6, 0, 0, 5, c.bgRun, false);
    Pic fg = pattern(500, 4, c.fxoff, 1, 6, c.fgRun, true);
    bg.format = c.bgFormat;
    fg.format = c.fgFormat;
    writePic(dir.file("b"), bg);
    writePic(dir.file("f"), fg);
    RunResult r = runIn(dir, "fusepic", {"b", "f", "o"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectOutput(dir.file("o"), bg, 0, 0, composite(bg, fg, c.fxoff, 1));
  }
}

TEST(Fusepic, BlendRule) {
  // One background colour under foreground pixels of alpha 128, 0, 255 and one whose sums go
  // past 255.
  TempDir dir;
  Pic bg{4, 1, 0, 0, fixFill(4, FixPixel{200, 100, 50, 255})};
  Pic fg{4, 1, 0, 0,
         {{10, 20, 30, 128}, {99, 99, 99, 0}, {7, 8, 9, 255}, {250, 3, 250, 10}}};
  writePic(dir.file("b"), bg);
  writePic(dir.file("f"), fg);
  RunResult r = runIn(dir, "fusepic", {"b", "f", "o"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectOutput(dir.file("o"), bg, 0, 0,
               {{109, 69, 54, 254}, {200, 100, 50, 255}, {7, 8, 9, 255}, {255, 98, 255, 254}});
}

TEST(Fusepic, OpaqueForegroundInPlaceGivesTheForeground) {
  TempDir dir;
  const Pic bg = pattern(30, 20, 7, -3, 1, 5, false);
  Pic fg = pattern(30, 20, 7, -3, 2, 5, false);
  for (FixPixel& p : fg.px) p.a = 255;
  writePic(dir.file("b"), bg);
  writePic(dir.file("f"), fg);
  RunResult r = runIn(dir, "fusepic", {"b", "f", "o", "-T", "merged"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectOutput(dir.file("o"), bg, 7, -3, fg.px);
  EXPECT_EQ(readNativeImage(readFile(dir.file("o"))).label, "merged");
}

TEST(Fusepic, ImagesThatDoNotOverlap) {
  const std::string X = "fusepic: ERROR images do not overlap in X direction\n";
  const std::string Y = "fusepic: ERROR images do not overlap in Y direction\n";
  struct Case {
    int fxoff, fyoff;
    std::string err;
  } cases[] = {
      {90, 210, X},    // ends where the background starts
      {140, 210, X},   // starts where it ends
      {110, 192, Y},   // below
      {110, 230, Y},   // above
      {-900, 900, X},  // both: x is told
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fxoff * 1000 + c.fyoff);
    TempDir dir;
    writePic(dir.file("b"), pattern(40, 30, 100, 200, 1, 5, false));
    writePic(dir.file("f"), pattern(10, 8, c.fxoff, c.fyoff, 2, 5, true));
    RunResult r = runIn(dir, "fusepic", {"b", "f", "o"});
    EXPECT_EQ(r.exitCode, 91);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fileExists(dir.file("o")));
  }
}

TEST(Fusepic, FilesThatCannotBeOpenedOrCreated) {
  struct Case {
    const char *back, *fore, *out;
    int code;
    std::string err;
  } cases[] = {
      {"none", "f", "o", 10, "TAVopenImage: Error opening 'none'\nTAVopenImage: No such file or directory\n"},
      {"b", "none", "o", 10, "TAVopenImage: Error opening 'none'\nTAVopenImage: No such file or directory\n"},
      {"junk", "f", "o", 10,
       "TAVgetHeader: Error bad magic number 6b6e756a - 0000e880\n"},
      {"b", "f", "no/o", 11, "creatTAVImage: Error opening 'no/o'\ncreatTAVImage: No such file or directory\n"},
      {"b", "f", "/dev/full", 14, "TAVputHeader: Error writing header\nTAVputHeader: '/dev/full': No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    writePic(dir.file("b"), pattern(20, 10, 0, 0, 1, 5, false));
    writePic(dir.file("f"), pattern(10, 5, 0, 0, 2, 5, true));
    writeFile(dir.file("junk"), std::string("junk") + std::string(2000, 'x'));
    RunResult r = runIn(dir, "fusepic", {c.back, c.fore, c.out});
    EXPECT_EQ(r.exitCode, c.code);
    EXPECT_EQ(r.err, c.err);
  }
}

// Inputs that end early. Background 20 x 10; foreground 10 x 6 placed with 3 scanlines above
// the background (dY -3), so scanlines 9..7 of the background meet scanlines 2..0 of the
// foreground, or, one case, with dY 2.
TEST(Fusepic, InputsThatEndEarly) {
  struct Case {
    int fyoff;       // foreground offset (background at 0)
    bool cutBack;    // which input is cut
    int lines;       // scanlines left in it
    std::string msg;
  } cases[] = {
      {7, false, 1, "fusepic: Error in foreground at scanline 4\n"},   // a dropped one
      {7, false, 4, "fusepic: Error in foreground at scanline 1\n"},   // a composed one
      {7, true, 2, "fusepic: Error in background at scanline 7\n"},    // a composed one
      {7, true, 5, "fusepic: Error in background at scanline 4\n"},    // one below
      {2, true, 1, "fusepic: Error in background at scanline 8\n"},    // one above
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    TempDir dir;
    const Pic bg = pattern(20, 10, 0, 0, 1, 5, false);
    const Pic fg = pattern(10, 6, 3, c.fyoff, 2, 5, true);
    Pic cut = c.cutBack ? bg : fg;
    cut.px.resize(size_t(cut.w) * c.lines);
    NativeDesc s;
    s.width = cut.w, s.height = cut.h, s.xoffset = cut.xoff, s.yoffset = cut.yoff;
    s.format = fixfmt::RUN6, s.pixels = cut.px;
    writeNativeImage(dir.file(c.cutBack ? "b" : "f"), s);
    writePic(dir.file(c.cutBack ? "f" : "b"), c.cutBack ? fg : bg);
    RunResult r = runIn(dir, "fusepic", {"b", "f", "o"});
    EXPECT_EQ(r.exitCode, 13);
    EXPECT_EQ(r.err, "TAVfstrm2sbrun: Error in file read\n" + c.msg);
  }
}

TEST(Fusepic, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{}, 90, USAGE},
      {{"b", "f"}, 90, USAGE},
      {{"b", "f", "o", "x"}, 90, USAGE},
      {{"-x", "b", "f", "o"}, 90, "fusepic: '-x' unknown option\n" + std::string(USAGE)},
      {{"b", "f", "o", "-F", "1"}, 90, "fusepic: '-F' more values expected\n" + std::string(USAGE)},
      {{"b", "f", "o", "-k"}, 90, "fusepic: '-k' more values expected\n" + std::string(USAGE)},
      {{"b", "--", "f", "o"}, 90, "fusepic\n\tKorvane V3.20 M5\n\tVESA SVGA\n\n" + std::string(USAGE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    writePic(dir.file("b"), pattern(20, 10, 0, 0, 1, 5, false));
    writePic(dir.file("f"), pattern(10, 5, 0, 0, 2, 5, true));
    RunResult r = runIn(dir, "fusepic", c.args);
    EXPECT_EQ(r.exitCode, c.code);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// The display options do nothing without -s (no screen is opened, so no screen file appears);
// the default title names the program; the stamps show every byte given back at the end.
TEST(Fusepic, DisplayOptionsWithoutDisplayTitleAndStamps) {
  TempDir dir;
  const Pic bg = pattern(20, 10, 4, 4, 1, 5, false);
  const Pic fg = pattern(10, 5, 9, 6, 2, 5, true);
  writePic(dir.file("b"), bg);
  writePic(dir.file("f"), fg);
  RunResult r = runIn(dir, "fusepic", {"-r", "0", "0", "-o", "-5", "9", "-k", "20", "-d", "-D", "b", "f", "o"},
                      {{"STAMP", "stdout"}, {"WINDOW_KORV", "640 480"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fileExists(dir.file("korvscreen.png")));
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(std::regex_match(
      r.out, std::regex(" +[0-9.]+ secs: +[0-9]+ curr, +[0-9]+ high,  fusepic begin\n"
                        " +[0-9.]+ secs: +0 curr, +[0-9]+ high,  fusepic end\n")))
      << r.out;
  expectOutput(dir.file("o"), bg, 4, 4, composite(bg, fg, 5, 3));
  EXPECT_EQ(readNativeImage(readFile(dir.file("o"))).label, "Korvane V3.20 -- fusepic output");
}

}  // namespace
