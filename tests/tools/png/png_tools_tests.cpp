// End-to-end tests of the PNG interchange programs: png2pic, pic2png, picinfo and mksample.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ToolTest.h"
#include "tests/tools/png/PngTestFiles.h"

namespace {

// Drives the PNG programs through their command lines and judges them by exit code, messages and
// the files they leave. A typical test builds a picture in memory, writes it as a PNG or a native
// image, converts it with one program, and often feeds that output to the next program to come
// back. Expected pixels come from the description or from hand-worked values, not from an earlier
// output of the programs. A step that later lines depend on is an ASSERT, so a failed run ends the
// test before its missing output is read.
class PngTools : public ToolTest {};

// FixPixel and Rgba hold the same four channels but are separate types, so one side has to be
// converted before two pixel lists can be compared.
std::vector<Rgba> toRgba(const std::vector<FixPixel>& px) {
  std::vector<Rgba> out;
  for (const FixPixel& p : px) out.push_back({p.r, p.g, p.b, p.a});
  return out;
}

std::vector<FixPixel> toFix(const std::vector<Rgba>& px) {
  std::vector<FixPixel> out;
  for (const Rgba& p : px) out.push_back({p.r, p.g, p.b, p.a});
  return out;
}

// The literal reads as 0xRRGGBBAA: px(0x64321980) is red 100, green 50, blue 25, alpha 128.
FixPixel px(uint32_t rgba) { return fixPx(rgba); }

// Every colour type and depth a PNG file can have, a few of them interlaced; odd sizes, so
// that bit packing and the interlace passes meet partial blocks.
std::vector<PngDesc> everyColourType() {
  std::vector<PngDesc> d;
  // At 13 pixels a row the shallow depths don't fill their last byte: 13 bits take 2 bytes at
  // depth 1, 26 bits take 4 at depth 2, and 52 bits take 7 at depth 4.
  for (int depth : {1, 2, 4, 8, 16}) d.push_back(patternPng("grey" + std::to_string(depth), PNG_COLOR_TYPE_GRAY, depth, 13, 7));
  for (int depth : {8, 16}) {
    PngDesc t = patternPng("grey-trns" + std::to_string(depth), PNG_COLOR_TYPE_GRAY, depth, 13, 7);
    // Taking the transparent colour from the picture's own first sample guarantees that at least
    // pixel 0 comes out with alpha 0.
    t.trns = {t.samples[0]};
    d.push_back(t);
    d.push_back(patternPng("grey-alpha" + std::to_string(depth), PNG_COLOR_TYPE_GRAY_ALPHA, depth, 13, 7));
  }
  for (int depth : {1, 2, 4, 8}) d.push_back(patternPng("palette" + std::to_string(depth), PNG_COLOR_TYPE_PALETTE, depth, 13, 7));
  PngDesc pa = patternPng("palette-alpha", PNG_COLOR_TYPE_PALETTE, 8, 13, 7);
  // Even entries get alpha 0, 6, 12 and so on, wrapping at 256. Three times an even number stays
  // even after the wrap, so none of them lands on 255 and each is really translucent; odd entries
  // keep the alpha they had.
  for (size_t i = 0; i < pa.palette.size(); i += 2) pa.palette[i].a = static_cast<uint8_t>(i * 3);
  d.push_back(pa);
  for (int depth : {8, 16}) {
    d.push_back(patternPng("rgb" + std::to_string(depth), PNG_COLOR_TYPE_RGB, depth, 13, 7));
    PngDesc t = patternPng("rgb-trns" + std::to_string(depth), PNG_COLOR_TYPE_RGB, depth, 13, 7);
    // An rgb transparent colour is one sample per channel, here the three of pixel 0.
    t.trns = {t.samples[0], t.samples[1], t.samples[2]};
    d.push_back(t);
    d.push_back(patternPng("rgba" + std::to_string(depth), PNG_COLOR_TYPE_RGB_ALPHA, depth, 13, 7));
  }
  d.push_back(patternPng("rgba8-interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, 13, 7, true));
  d.push_back(patternPng("palette4-interlaced", PNG_COLOR_TYPE_PALETTE, 4, 13, 7, true));
  d.push_back(patternPng("grey16-interlaced", PNG_COLOR_TYPE_GRAY, 16, 13, 7, true));
  // A 1 x 1 picture has its pixel in the first interlace pass, so the other six passes are empty
  // and must be skipped cleanly.
  d.push_back(patternPng("grey-alpha8-interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, 1, true));
  return d;
}

// For each description and output format the picture goes out with png2pic and back with pic2png,
// and both results are held against the same expected pixels. Checking the middle file too keeps
// two errors that cancel out from passing.
TEST_F(PngTools, EveryColourTypeRoundTripsThroughEveryFormat) {
  struct Format {
    std::string word;
    int native;   // native format code; 0 for PIX
  };
  // An empty word means that no -f is given, so the first entry also pins the default format to
  // RUN6.
  const std::vector<Format> formats = {{"", fixfmt::RUN6}, {"rgba8", fixfmt::RGBA8PIX}, {"pix", 0}};
  for (const PngDesc& d : everyColourType()) {
    const std::vector<Rgba> want = expectedRgba(d);
    writePng(file("in.png"), d);
    for (const Format& f : formats) {
      SCOPED_TRACE(d.name + " -> " + (f.word.empty() ? "run" : f.word));
      std::vector<std::string> args;
      if (!f.word.empty()) args = {"-f", f.word};
      args.insert(args.end(), {"in.png", "out.img"});
      RunResult r = run("png2pic", args);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      // A successful conversion must be silent on both streams.
      EXPECT_EQ(r.out + r.err, "");

      const std::string bytes = readFile(file("out.img"));
      // Native files carry their own size and format, which are checked here; a PIX file has no
      // header, so its whole contents are compared byte for byte in the other branch.
      if (f.native) {
        NativeFile nf = readNativeImage(bytes);
        ASSERT_EQ(nf.error, "");
        EXPECT_EQ(nf.format, f.native);
        EXPECT_EQ(nf.width, d.width);
        EXPECT_EQ(nf.height, d.height);
        EXPECT_EQ(toRgba(nf.pixels), want);
        if (f.native == fixfmt::RUN6) {
          // maximal runs, one list per scanline
          ASSERT_EQ(nf.runs.size(), static_cast<size_t>(d.height));
          for (int y = 0; y < d.height; ++y) {
            // Row y is the slice from y * width up to (y + 1) * width of the decoded pixels.
            // Recomputing its runs catches files that decode correctly but split a run needlessly
            // or carry one over a line end.
            std::vector<FixPixel> row(nf.pixels.begin() + y * d.width, nf.pixels.begin() + (y + 1) * d.width);
            EXPECT_EQ(nf.runs[y], fixRuns(row));
          }
        }
      } else {
        EXPECT_EQ(bytes, makePixImage(toFix(want)));
      }

      std::vector<std::string> back;
      // PIX holds no width or height, so pic2png has to be told them with -p.
      if (!f.native) back = {"-p", std::to_string(d.width), std::to_string(d.height)};
      back.insert(back.end(), {"out.img", "back.png"});
      r = run("pic2png", back);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      DecodedPng png = readRgbaPng(readFile(file("back.png")));
      ASSERT_TRUE(png.ok) << png.what;
      EXPECT_EQ(png.width, d.width);
      EXPECT_EQ(png.height, d.height);
      // Samples of 16 bits were already rounded to 8 on the way in, so the way back must lose
      // nothing more.
      EXPECT_EQ(png.pixels, want);
    }
  }
}

TEST_F(PngTools, GreyBytesKeepGreyExactAndWeighColour) {
  PngDesc grey = patternPng("grey", PNG_COLOR_TYPE_GRAY, 8, 5, 3);
  // The fields are given by position, so a change in the order of PngDesc's members breaks this.
  // The pixels are pure red, green and blue, then (10, 200, 30). The last weighs (770 + 30000 +
  // 870) / 256 = 123.6, rounded to 124; pure green gives 38250 / 256 = 149.4, so 149.
  PngDesc colour{"colour", 4, 1, PNG_COLOR_TYPE_RGB, 8, false,
                 {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 200, 30}, {}, {}, ""};
  for (const PngDesc& d : {grey, colour}) {
    SCOPED_TRACE(d.name);
    writePng(file("in.png"), d);
    // The word is in capitals here while the usage text has it in small letters, so this also
    // requires that case doesn't matter.
    RunResult r = run("png2pic", {"-f", "GREY", "in.png", "out.pic"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    NativeFile nf = readImage("out.pic");
    ASSERT_EQ(nf.error, "");
    EXPECT_EQ(nf.format, fixfmt::ONEDBYTE);
    // One byte per pixel on top of a fixed 1024: 1039 bytes for the 5 x 3 picture, 1028 for the 4
    // x 1 one.
    EXPECT_EQ(readFile(file("out.pic")).size(), 1024u + static_cast<size_t>(d.width * d.height));
    std::vector<FixPixel> want;
    if (d.colorType == PNG_COLOR_TYPE_GRAY) {
      // The single byte is read back into all four channels, alpha included, so alpha is the grey
      // value and not 255.
      for (uint16_t v : d.samples) want.push_back({uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v)});
    } else {
      // (77 r + 150 g + 29 b) / 256, rounded
      for (int v : {77, 149, 29, 124}) want.push_back({uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v)});
    }
    EXPECT_EQ(nf.pixels, want);
  }
}

TEST_F(PngTools, OffsetsAndTitles) {
  struct Case {
    std::vector<std::string> opts;
    std::string pngTitle;
    int xoff, yoff;
    std::string label;
  };
  // The cases fix the order of precedence for the label: -T first, then the PNG's own title, then
  // the default text. A title of 200 characters is cut to 127. The -7 shows that a negative offset
  // is taken as a value and not as an option.
  const std::vector<Case> cases = {
      {{}, "", 0, 0, "Korvane V3.20 -- png2pic output"},
      {{}, "from the png", 0, 0, "from the png"},
      {{"-T", "given", "-o", "5", "-7"}, "from the png", 5, -7, "given"},
      {{"-T", std::string(200, 'x')}, "", 0, 0, std::string(127, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PngDesc d = patternPng("t", PNG_COLOR_TYPE_RGB, 8, 3, 2);
    d.title = c.pngTitle;
    writePng(file("in.png"), d);
    std::vector<std::string> args = c.opts;
    args.insert(args.end(), {"in.png", "out.pic"});
    RunResult r = run("png2pic", args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    NativeFile nf = readImage("out.pic");
    EXPECT_EQ(nf.xoffset, c.xoff);
    EXPECT_EQ(nf.yoffset, c.yoff);
    EXPECT_EQ(nf.label, c.label);
    // the title travels on as the PNG's "Title" text
    r = run("pic2png", {"out.pic", "back.png"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // This holds for the default and the shortened label as well, since the comparison is with
    // what the native file stored and not with the title given at first.
    EXPECT_EQ(readRgbaPng(readFile(file("back.png"))).title, c.label);
  }
}

// Every compression level writes the same pixels; only the size changes. Level 0 stores the
// rows (a file larger than the pixels), the default filters and matches them, and a picture of
// smooth colours shrinks further at the slow levels.
TEST_F(PngTools, EveryCompressionLevelKeepsThePixels) {
  NativeDesc d = fixImage(97, 61, {}, fixfmt::RGBA8PIX);
  // The colours form gradients and small repeating patterns, which filters and matching can
  // exploit. Alpha is 255 except in columns divisible by 5, where it equals the column, so
  // translucent pixels are covered too.
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x)
      d.pixels.push_back({uint8_t(x * 2 + y), uint8_t(y * 3), uint8_t((x * y) & 7), uint8_t(x % 5 ? 255 : x)});
  writeNativeImage(file("in.pic"), d);
  std::vector<size_t> sizes;
  // The size checks below pick results by position: 0 is level 0, 1 is level 1, 6 is level 9, and
  // 7 is the run without -z. Adding or moving a level means changing those indices.
  for (const char* level : {"0", "1", "2", "3", "4", "6", "9", ""}) {
    SCOPED_TRACE(std::string("-z ") + level);
    std::vector<std::string> args = {"in.pic", "out.png"};
    if (*level) args.insert(args.begin(), {"-z", level});
    RunResult r = run("pic2png", args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = readFile(file("out.png"));
    DecodedPng png = readRgbaPng(bytes);
    ASSERT_TRUE(png.ok) << png.what;
    EXPECT_EQ(toFix(png.pixels), d.pixels);
    sizes.push_back(bytes.size());
  }
  // The raw pixels are 97 * 61 * 4 = 23668 bytes, and level 0 has to exceed that because chunks
  // and row filter bytes come on top.
  EXPECT_GT(sizes[0], d.pixels.size() * 4);
  EXPECT_LT(sizes[1], sizes[0] / 4);
  EXPECT_LT(sizes[6], sizes[1]);
  EXPECT_EQ(sizes[7], sizes[1]);   // no -z: level 1
}

TEST_F(PngTools, PremultiplyAndUndo) {
  // Four cases of alpha: half, zero, full, and the smallest that isn't zero, where rounding does
  // the most harm.
  PngDesc d{"alpha", 4, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false,
            {200, 100, 50, 128, 10, 20, 30, 0, 1, 2, 3, 255, 255, 255, 255, 1}, {}, {}, ""};
  writePng(file("in.png"), d);
  // Here -p asks png2pic to multiply colour by alpha and takes no value, whereas pic2png's -p
  // takes a resolution. The first pixel becomes 200 * 128 / 255 = 100.4, so 100 (0x64), and
  // likewise 50 and 25; at alpha 0 the colour is lost.
  RunResult r = run("png2pic", {"-p", "in.png", "fore.pic"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readImage("fore.pic").pixels,
            (std::vector<FixPixel>{px(0x64321980), px(0x00000000), px(0x010203FF), px(0x01010101)}));
  // Undoing can't restore what rounding took away: red 100 * 255 / 128 = 199.2 gives 199 (0xC7)
  // and not the 200 of the input. The pixel with alpha 0 stays all zero, and the one with alpha 1
  // returns to 255.
  r = run("pic2png", {"-u", "fore.pic", "back.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readRgbaPng(readFile(file("back.png"))).pixels,
            toRgba({px(0xC7643280), px(0x00000000), px(0x010203FF), px(0xFFFFFF01)}));
}

// A mip map of three levels, 8 x 4, 4 x 2 and 2 x 1, each pixel naming its level and place.
NativeDesc mipMap() {
  NativeDesc s;
  s.format = fixfmt::MIPMAP;
  s.width = 8;
  s.height = 4;
  int32_t offset = 0;
  for (int l = 0; l < 3; ++l) {
    int w = 8 >> l, h = 4 >> l;
    // Offsets count bytes from the start of the pixels: 0 for level 0, 8 * 4 * 4 = 128 for level
    // 1, and 128 + 4 * 2 * 4 = 160 for level 2. The push must come before the sum, or each level
    // would point at the next one.
    s.mipLevels.push_back({w, h, offset});
    offset += w * h * 4;
    // Red names the level (0, 50, 100) and green the pixel's index, which starts again at 0 in
    // each level, so a pixel from the wrong level or place shows up at once.
    for (int i = 0; i < w * h; ++i) s.pixels.push_back({uint8_t(l * 50), uint8_t(i), 7, 255});
  }
  s.mipSize = 4;
  // picinfo prints this value as 0.5000, that is 32768 / 65536.
  s.mipBias = 1 << 15;
  return s;
}

TEST_F(PngTools, MipLevelsOneOrAllSideBySide) {
  writeImage("tex.mip", mipMap());
  RunResult r = run("pic2png", {"-l", "1", "tex.mip", "l1.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  DecodedPng l1 = readRgbaPng(readFile(file("l1.png")));
  // The size is asserted first because the loop below indexes the pixels directly.
  ASSERT_EQ(l1.width, 4);
  ASSERT_EQ(l1.height, 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(l1.pixels[i], (Rgba{50, uint8_t(i), 7, 255}));

  r = run("pic2png", {"-a", "tex.mip", "all.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  DecodedPng all = readRgbaPng(readFile(file("all.png")));
  // The width is the sum of the level widths, 8 + 4 + 2, and the height is that of level 0.
  ASSERT_EQ(all.width, 14);
  ASSERT_EQ(all.height, 4);
  // level 0 at column 0, level 1 at 8, level 2 at 12; top-aligned, transparent below
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 14; ++x) {
      int l = x < 8 ? 0 : x < 12 ? 1 : 2;
      // lx is the column within the level. At x = 9, y = 1 this gives level 1, lx 1, w 4 and h 2,
      // so green must be 1 * 4 + 1 = 5; at y = 2 the same column is below the level and must be
      // transparent black.
      int lx = x - (l == 0 ? 0 : l == 1 ? 8 : 12), w = 8 >> l, h = 4 >> l;
      Rgba want = y < h ? Rgba{uint8_t(l * 50), uint8_t(y * w + lx), 7, 255} : Rgba{0, 0, 0, 0};
      EXPECT_EQ(all.pixels[y * 14 + x], want) << x << "," << y;
    }
}

TEST_F(PngTools, BadLevelsAndDamagedMipTables) {
  NativeDesc many = mipMap();
  // The stated count becomes 40 while the level list keeps its three entries, so the program has
  // to reject the number itself before walking the table.
  many.mipNLevels = 40;
  NativeDesc empty = mipMap();
  empty.mipLevels[1].xRes = 0;
  writeImage("tex.mip", mipMap());
  writeImage("many.mip", many);
  writeImage("empty.mip", empty);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The map has levels 0 to 2, which makes 3 the first illegal one.
  const std::vector<Case> cases = {
      {{"-l", "3", "tex.mip", "o.png"}, "TAVprepReadImage: Illegal level selection (3)\n"},
      {{"-a", "many.mip", "o.png"}, "pic2png: 'many.mip' has a bad number of levels (40)\n"},
      {{"-a", "empty.mip", "o.png"}, "pic2png: level 1 of 'empty.mip' has no pixels (0 x 2)\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run("pic2png", c.args);
    EXPECT_EQ(r.exitCode, 13) << c.err;
    EXPECT_EQ(r.err, c.err);
    // The cases share one output name, so a file left behind by one would also fail those after
    // it.
    EXPECT_FALSE(fileExists(file("o.png")));
  }
}

TEST_F(PngTools, ColourMapsAndIndexRuns) {
  const std::vector<FixPixel> map = {px(0x102030FF), px(0x405060FF), px(0x70809000)};
  writeFile(file("map.cmap"), makeColorMapFile(map));
  NativeDesc runs;
  runs.format = fixfmt::RUN2MAP;
  runs.width = 5;
  runs.height = 2;
  runs.cmap = map;
  // Each pair is a run length and a map index, one list per scanline, and the lengths of a list
  // add up to the width: 2 + 3 and 5.
  runs.mapRuns = {{{2, 1}, {3, 0}}, {{5, 2}}};
  writeImage("runs.pic", runs);
  NativeDesc ext = runs;
  ext.format = fixfmt::RUN2;
  // With its own map emptied, this picture can get its colours only through the name of the map
  // file written above.
  ext.cmap.clear();
  ext.cmapname = "map.cmap";
  writeImage("ext.pic", ext);

  struct Case {
    std::vector<std::string> args;
    int width, height;
    std::vector<FixPixel> want;   // the first pixels
  };
  // Level -1 selects the colour map itself, shown one pixel wide. The map inside the RUN2MAP
  // picture comes out with 512 entries, those after the given three being zero, while the external
  // map has just its three.
  const std::vector<Case> cases = {
      {{"map.cmap", "o.png"}, 1, 3, map},
      {{"runs.pic", "o.png"}, 5, 2, {map[1], map[1], map[0], map[0], map[0], map[2], map[2], map[2], map[2], map[2]}},
      {{"ext.pic", "o.png"}, 5, 2, {map[1], map[1], map[0], map[0], map[0], map[2]}},
      {{"-l", "-1", "runs.pic", "o.png"}, 1, 512, {map[0], map[1], map[2], px(0)}},
      {{"-l", "-1", "ext.pic", "o.png"}, 1, 3, map},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 2]);
    RunResult r = run("pic2png", c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    DecodedPng png = readRgbaPng(readFile(file("o.png")));
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    // Some cases list only the first pixels, and this check keeps the range taken below inside the
    // picture.
    ASSERT_GE(png.pixels.size(), c.want.size());
    EXPECT_EQ(std::vector<Rgba>(png.pixels.begin(), png.pixels.begin() + c.want.size()), toRgba(c.want));
  }
}

TEST_F(PngTools, PixInputNeedsItsResolution) {
  writeFile(file("in.pix"), makePixImage({px(1), px(2), px(3), px(4), px(5), px(6)}));
  RunResult r = run("pic2png", {"-p", "3", "2", "in.pix", "o.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readRgbaPng(readFile(file("o.png"))).pixels, toRgba({px(1), px(2), px(3), px(4), px(5), px(6)}));

  // A headerless file is only as good as the size given for it: one of another length is
  // refused before the output is made; one of the same length is taken in any shape.
  for (auto [x, y] : {std::pair{"3", "3"}, std::pair{"2", "2"}, std::pair{"1", "1"}}) {
    r = run("pic2png", {"-p", x, y, "in.pix", "bad.png"});
    EXPECT_EQ(r.exitCode, 13);
    const int want = atoi(x) * atoi(y) * 4;
    // The wrong shapes need 36, 16 and 4 bytes against the 24 in the file, so both a file that is
    // too short and one that is too long must be refused.
    EXPECT_EQ(r.err, "pic2png: 'in.pix' holds 24 bytes, not the " + std::to_string(want) + " of a " + x +
                         " x " + y + " PIX image\n");
    EXPECT_FALSE(fileExists(file("bad.png")));
  }
  r = run("pic2png", {"-p", "6", "1", "in.pix", "row.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readRgbaPng(readFile(file("row.png"))).width, 6);

  // A size of zero counts as a usage error with code 90, unlike a file that doesn't fit its size,
  // which ends with 13.
  r = run("pic2png", {"-p", "0", "2", "in.pix", "o.png"});
  EXPECT_EQ(r.exitCode, 90);
  // Just the first line is compared, its newline included. Without any newline, find gives npos,
  // adding 1 wraps to 0, and the empty string fails the comparison.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "pic2png: bad PIX resolution (0 x 2)\n");
}

// The byte offset of the first chunk of a type in a PNG file.
size_t chunkAt(const std::string& png, const std::string& type) {
  // The chunks begin after the 8-byte signature.
  size_t pos = 8;
  while (pos + 8 <= png.size()) {
    // The length is big-endian. The casts to uint8_t keep bytes of 0x80 and above from being
    // sign-extended where char is signed.
    uint32_t len = (uint8_t(png[pos]) << 24) | (uint8_t(png[pos + 1]) << 16) | (uint8_t(png[pos + 2]) << 8) | uint8_t(png[pos + 3]);
    if (png.compare(pos + 4, 4, type) == 0) return pos;
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, hence 12 + len. IHDR
    // has 13 data bytes, so the chunk after it starts at 8 + 25 = 33. The offset returned is that
    // of the length field, not of the type.
    pos += 12 + len;
  }
  return std::string::npos;
}

TEST_F(PngTools, DamagedPngFilesFailWithoutOutput) {
  const std::string good = pngBytes(patternPng("rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, 64, 64));
  const size_t idat = chunkAt(good, "IDAT"), iend = chunkAt(good, "IEND");
  ASSERT_NE(idat, std::string::npos);
  std::string badCrc = good, badHeader = good, badData = good;
  // IEND directly follows the last data chunk, so the byte before it is the end of that chunk's
  // checksum.
  badCrc[iend - 1] ^= 0x55;   // the last byte of the image data chunk's checksum
  // IHDR's data starts at offset 16, with the width in bytes 16 to 19 and the height in 20 to 23;
  // the flipped bit makes the header disagree with its stored checksum.
  badHeader[20] ^= 0x01;      // IHDR's width, against its checksum
  // The first 8 bytes at idat are length and type, so this damages byte 32 of the compressed data.
  badData[idat + 40] ^= 0xFF;
  struct Case {
    std::string name, bytes;
    std::string err;          // the message, or its start when it ends in "..."
  };
  const std::vector<Case> cases = {
      {"text", "this is no picture\n", "png2pic: 'in.png' is not a PNG file\n"},
      {"empty", "", "png2pic: 'in.png' is not a PNG file\n"},
      {"signature only", good.substr(0, 8), "png2pic: Error reading 'in.png': ..."},
      {"cut in the header", good.substr(0, 20), "png2pic: Error reading 'in.png': ..."},
      {"cut in the data", good.substr(0, idat + 100), "png2pic: Error reading 'in.png': ..."},
      {"no end chunk", good.substr(0, iend), "png2pic: Error reading 'in.png': ..."},
      {"data checksum", badCrc, "png2pic: Error reading 'in.png': ..."},
      {"header checksum", badHeader, "png2pic: Error reading 'in.png': ..."},
      {"damaged data", badData, "png2pic: Error reading 'in.png': ..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(file("in.png"), c.bytes);
    // Each damaged file is tried with a run-coded native format and with headerless PIX, so that
    // neither way of writing leaves a partial output.
    for (const char* fmt : {"run", "pix"}) {
      RunResult r = run("png2pic", {"-f", fmt, "in.png", "out.pic"});
      EXPECT_EQ(r.exitCode, 13);
      // An expectation ending in "..." leaves the tail of the message free, and only the part
      // before it is compared. The newline count then makes sure that a single line was printed.
      if (c.err.size() > 3 && c.err.compare(c.err.size() - 3, 3, "...") == 0) {
        EXPECT_EQ(r.err.substr(0, c.err.size() - 3), c.err.substr(0, c.err.size() - 3)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      } else {
        EXPECT_EQ(r.err, c.err);
      }
      EXPECT_FALSE(fileExists(file("out.pic")));
    }
  }
  RunResult r = run("png2pic", {"missing.png", "out.pic"});
  // A file that can't be opened gives 10, apart from the 13 for one that opens but can't be read
  // as a PNG.
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(r.err, "openFD: Cannot open file 'missing.png'\nopenFD: No such file or directory\n");
}

TEST_F(PngTools, DamagedImagesFailWithoutOutput) {
  NativeDesc s;
  s.format = fixfmt::RUN6;
  s.width = 4;
  s.height = 3;
  s.pixels = fixFill(12, px(0x11223344));
  const std::string good = makeNativeImage(s);
  // The header stays whole, so the file opens and the loss shows up only while scanlines are read,
  // with code 13.
  writeFile(file("cut.pic"), good.substr(0, good.size() - 6));
  // The letter j is 0x6a, which is why the message reports the magic number as 6a6a6a6a. A wrong
  // magic number ends with the same code 10 as a missing file.
  writeFile(file("junk.pic"), std::string(2000, 'j'));
  struct Case {
    std::string in;
    int code;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"cut.pic", 13, "TAVfstrm2rgba8: Error in file read\npic2png: Error at scanline 0\n"},
      {"junk.pic", 10, "TAVgetHeader: Error bad magic number 6a6a6a6a - 0000e880\n"},
      {"missing.pic", 10, "TAVopenImage: Error opening 'missing.pic'\nTAVopenImage: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run("pic2png", {c.in, "out.png"});
    EXPECT_EQ(r.exitCode, c.code) << c.in;
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fileExists(file("out.png")));
  }
}

TEST_F(PngTools, OutputsThatCannotBeCreated) {
  writePng(file("in.png"), patternPng("g", PNG_COLOR_TYPE_GRAY, 8, 2, 2));
  writeImage("in.pic", mipMap());
  // The inputs are valid and the directory "no" is never made here, so creating the output is the
  // step that fails, with code 11 in both programs.
  RunResult r = run("png2pic", {"in.png", "no/out.pic"});
  EXPECT_EQ(r.exitCode, 11);
  EXPECT_EQ(r.err, "creatTAVImage: Error opening 'no/out.pic'\ncreatTAVImage: No such file or directory\n");
  r = run("pic2png", {"in.pic", "no/out.png"});
  EXPECT_EQ(r.exitCode, 11);
  EXPECT_EQ(r.err, "creatFD: Cannot create file 'no/out.png'\ncreatFD: No such file or directory\n");
}

TEST_F(PngTools, TooLargeForAnImageFile) {
  // At one bit per pixel the row takes just 5000 bytes, so it is the width that must be refused
  // and not the amount of data.
  PngDesc wide = patternPng("wide", PNG_COLOR_TYPE_GRAY, 1, 40000, 1);
  writePng(file("wide.png"), wide);
  RunResult r = run("png2pic", {"wide.png", "out.pic"});
  EXPECT_EQ(r.exitCode, 13);
  EXPECT_EQ(r.err, "png2pic: 'wide.png' is too large for an image file (40000 x 1)\n");
  EXPECT_FALSE(fileExists(file("out.pic")));
}

TEST_F(PngTools, StandardInputAndOutput) {
  PngDesc d = patternPng("rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, 6, 5);
  // The last argument of run is what the program gets on standard input, and "-" stands for that
  // stream.
  RunResult r = run("png2pic", {"-", "out.pic"}, {}, pngBytes(d));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(toRgba(readImage("out.pic").pixels), expectedRgba(d));
  r = run("pic2png", {"out.pic", "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The same conversion into a file serves as the reference: standard output must carry identical
  // bytes, with no message mixed in.
  ASSERT_EQ(run("pic2png", {"out.pic", "file.png"}).exitCode, 0);
  EXPECT_EQ(r.out, readFile(file("file.png")));
  EXPECT_EQ(readRgbaPng(r.out).pixels, expectedRgba(d));
}

TEST_F(PngTools, UsageBannerAndOptionErrors) {
  const std::string png2picUsage =
      "Usage:   png2pic [options] inPngFile outImgFile\n"
      "options: [-f run|rgba8|grey|pix] [-o xOff yOff] [-T title] [-p]\n";
  const std::string pic2pngUsage =
      "Usage:   pic2png [options] inImgFile outPngFile\n"
      "options: [-l level] [-a] [-p xRes yRes] [-u] [-z level]\n";
  const std::string picinfoUsage = "Usage:   picinfo inImgFile\n";
  struct Case {
    std::string prog;
    std::vector<std::string> args;
    std::string err;
  };
  // The arguments must be checked before any file is touched, since a and b don't exist and no
  // open error may appear. Options after the file names count too, as in "a b -o 1". For -z, 1e0
  // would pass if read as a floating-point number, and 4294967297 is 2^32 + 1, which would turn
  // into a legal 1 if cut to 32 bits.
  const std::vector<Case> cases = {
      {"png2pic", {}, png2picUsage},
      {"png2pic", {"a", "b", "c"}, png2picUsage},
      {"png2pic", {"--"}, "png2pic\n\tKorvane V3.20 M5\n\n" + png2picUsage},
      {"png2pic", {"-z", "a", "b"}, "png2pic: '-z' unknown option\n" + png2picUsage},
      {"png2pic", {"a", "b", "-o", "1"}, "png2pic: '-o' more values expected\n" + png2picUsage},
      {"png2pic", {"-f", "tga", "a", "b"}, "png2pic: 'tga' unknown format\n" + png2picUsage},
      {"pic2png", {"a"}, pic2pngUsage},
      {"pic2png", {"--"}, "pic2png\n\tKorvane V3.20 M5\n\n" + pic2pngUsage},
      {"pic2png", {"a", "b", "-p", "1"}, "pic2png: '-p' more values expected\n" + pic2pngUsage},
      {"pic2png", {"-z", "10", "a", "b"}, "pic2png: '-z' takes a whole number from 0 to 9, not '10'\n" + pic2pngUsage},
      {"pic2png", {"-z", "-1", "a", "b"}, "pic2png: '-z' takes a whole number from 0 to 9, not '-1'\n" + pic2pngUsage},
      {"pic2png", {"-z", "1e0", "a", "b"}, "pic2png: '-z' takes a whole number from 0 to 9, not '1e0'\n" + pic2pngUsage},
      {"pic2png", {"-z", "4294967297", "a", "b"},
       "pic2png: '-z' takes a whole number from 0 to 9, not '4294967297'\n" + pic2pngUsage},
      {"picinfo", {}, picinfoUsage},
      {"picinfo", {"a", "b"}, picinfoUsage},
      {"picinfo", {"--"}, "picinfo\n\tKorvane V3.20 M5\n\n" + picinfoUsage},
      {"picinfo", {"-l", "a"}, "picinfo: '-l' unknown option\n" + picinfoUsage},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.prog, c.args);
    EXPECT_EQ(r.exitCode, 90) << c.prog << " " << testing::PrintToString(c.args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(PngTools, ArgumentFilesAndStampsWithAllMemoryReturned) {
  writePng(file("in.png"), patternPng("i", PNG_COLOR_TYPE_PALETTE, 4, 9, 9, true));
  // In an argument file the text after # must be dropped and the quotes must keep the two words
  // together as one title.
  writeFile(file("args"), "-f rgba8 # the format\n-T \"two words\"\n");
  RunResult r = run("png2pic", {"-@", "args", "in.png", "out.pic"}, {{"STAMP", "yes"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readImage("out.pic").label, "two words");
  // In this pattern a plus sign repeats the blank or digit before it and isn't itself printed. The
  // current figure must be exactly 0 at the end as at the beginning, so memory still held would
  // fail the match, while the high mark may be any number. The leading 0 also limits a run to
  // under one second.
  const std::string stampRe = "   0\\.[0-9][0-9] secs: +0 curr, +0 high,  %s begin\n"
                              "   0\\.[0-9][0-9] secs: +0 curr, +[0-9]+ high,  %s end\n";
  auto stamps = [&](const char* prog) {
    // The pattern doubles as a printf format whose two %s take the program's name, so any further
    // percent sign in it would have to be doubled.
    char re[256];
    snprintf(re, sizeof re, stampRe.c_str(), prog, prog);
    return std::string(re);
  };
  EXPECT_TRUE(testing::internal::RE::FullMatch(r.err, stamps("png2pic"))) << r.err;
  r = run("pic2png", {"out.pic", "o.png"}, {{"STAMP", "yes"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(testing::internal::RE::FullMatch(r.err, stamps("pic2png"))) << r.err;
  r = run("picinfo", {"out.pic"}, {{"STAMP", "yes"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(testing::internal::RE::FullMatch(r.err, stamps("picinfo"))) << r.err;
}

TEST_F(PngTools, PicinfoDumpsRecordHeaderAndMipTable) {
  NativeDesc s = mipMap();
  s.label = "texture";
  s.date = "Sep  2 14:05:09 1992";
  s.xoffset = 3;
  s.yoffset = -2;
  writeImage("tex.mip", s);
  RunResult r = run("picinfo", {"tex.mip"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The figures follow from mipMap: the level offsets are 0, 128 and 160, and the total is (32 + 8
  // + 2) * 4 = 168. The text is compared whole, so a change of spacing in the dump fails here.
  EXPECT_EQ(r.out,
            "\n\nImage 'tex.mip' is not swapped\n"
            "level      :     0\n"
            "resolution :     8     4\n"
            "offset     :     3    -2\n"
            "format     : 'IMG_MIPMAP'\n"
            "title      : 'texture'\n"
            "date       : 'Sep  2 14:05:09 1992'\n"
            "\n"
            "    magic           e880   version            2\n"
            "\n"
            "    label     'texture'\n"
            "    date      'Sep  2 14:05:09 1992'\n"
            "\n"
            "    format            22  'TAVIMG_MIPMAP'\n"
            "\n"
            "    width              8   height             4\n"
            "    xoffset            3   yoffset           -2\n"
            "    cmaplen            0   cmapptr            0\n"
            "    cmapname  ''\n"
            "\n"
            "    levels             3   size               4\n"
            "    bias          0.5000   total            168\n"
            "    level  0      8 x     4   offset          0\n"
            "    level  1      4 x     2   offset        128\n"
            "    level  2      2 x     1   offset        160\n"
            "\n");
  r = run("picinfo", {"none.pic"});
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(r.err, "TAVopenImage: Error opening 'none.pic'\nTAVopenImage: No such file or directory\n");
}

TEST_F(PngTools, SamplePictures) {
  // The resolution given is the background's; the foreground comes out at half of it each way, 20
  // x 15.
  RunResult r = run("mksample", {"-r", "40", "30", "back.png", "fore.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  DecodedPng back = readRgbaPng(readFile(file("back.png")));
  DecodedPng fore = readRgbaPng(readFile(file("fore.png")));
  ASSERT_TRUE(back.ok && fore.ok);
  EXPECT_EQ(back.width, 40);
  EXPECT_EQ(back.height, 30);
  for (const Rgba& p : back.pixels) EXPECT_EQ(p.a, 255);
  EXPECT_EQ(fore.width, 20);
  EXPECT_EQ(fore.height, 15);
  // opaque in the middle, clear in the corners, soft in between
  EXPECT_EQ(fore.pixels[7 * 20 + 10].a, 255);
  // Pixel 0 is the top left corner; the index checked before it is row 7, column 10, the middle of
  // the 20 x 15 picture.
  EXPECT_EQ(fore.pixels[0].a, 0);
  bool soft = false;
  // One partly transparent pixel is enough, which shows that the shape's edge is blended and not
  // cut hard.
  for (const Rgba& p : fore.pixels) soft |= p.a > 0 && p.a < 255;
  EXPECT_TRUE(soft);
}

}  // namespace
