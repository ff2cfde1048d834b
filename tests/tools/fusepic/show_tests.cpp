// fusepic -s end to end: the merged image on the emulated screen. Every run starts from a screen
// file of a known pattern in a 640 x 480 mode; the screen file it leaves is decoded through its
// palette and compared, pixel for pixel, with a model: each output pixel inside the window, taken
// one out of every 2^k x 2^k block, reduced to the colour cube (or dithered) and placed at the
// window's offset, the rest of the screen as it was.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "display/colorMap.h"
#include "display/displayLib.h"
#include "tests/support/ToolTest.h"
#include "tools/fusepic/show.h"

namespace {

constexpr int SW = 640, SH = 480;

struct Pic {
  int w = 0, h = 0, xoff = 0, yoff = 0;
  std::vector<FixPixel> px;   // top scanline first
};

// Runs of random length (1 to maxRun) and colour; foreground alphas include 0 and 255.
Pic pattern(int w, int h, int xoff, int yoff, unsigned seed, int maxRun, bool fore) {
  std::mt19937 rng(seed);
  const uint8_t alphas[] = {0, 255, 128, 60, 200};
  Pic p{w, h, xoff, yoff, {}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      const int n = std::min(w - x, int(rng() % maxRun) + 1);
      const FixPixel c{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), fore ? alphas[rng() % 5] : uint8_t(255)};
      for (int i = 0; i < n; ++i, ++x) p.px.push_back(c);
    }
  }
  return p;
}

void writePic(const std::string& path, const Pic& p, int lines = -1) {
  NativeDesc s;
  s.width = p.w, s.height = p.h, s.xoffset = p.xoff, s.yoffset = p.yoff;
  s.format = fixfmt::RUN6;
  s.pixels = p.px;
  if (lines >= 0) s.pixels.resize(size_t(p.w) * size_t(lines));   // a file that ends early
  writeNativeImage(path, s);
}

// The screen as palette indices, row 0 at the top.
using Indices = std::vector<uint8_t>;

uint8_t startIndex(int col, int row) { return uint8_t(col * 7 + row * 3); }

// The screen a run starts from: a palette PNG whose indices are startIndex and whose palette is
// unlike any the display loads.
Indices writeStartScreen(const std::string& path) {
  Indices idx(size_t(SW) * SH);
  for (int row = 0; row < SH; ++row)
    for (int col = 0; col < SW; ++col) idx[size_t(row) * SW + col] = startIndex(col, row);
  std::vector<uint8_t> map(3 * 256);
  for (int i = 0; i < 256; ++i) map[3 * i] = uint8_t(i), map[3 * i + 1] = uint8_t(255 - i), map[3 * i + 2] = uint8_t(3 * i);
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = SW;
  img.height = SH;
  img.format = PNG_FORMAT_RGB_COLORMAP;
  img.colormap_entries = 256;
  EXPECT_TRUE(png_image_write_to_file(&img, path.c_str(), 0, idx.data(), 0, map.data())) << img.message;
  return idx;
}

// A screen file decoded through its palette: 3 bytes per pixel; empty when it cannot be read.
std::vector<uint8_t> decodeScreen(const std::string& path, int* w, int* h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return {};
  *w = int(img.width), *h = int(img.height);
  return rgb;
}

// The palettes, as the 6-bit DAC holds them and the screen file widens them again.
uint8_t viaDac(int level) {
  const int v = level >> 2;
  return uint8_t((v << 2) | (v >> 4));
}
std::array<uint8_t, 3> paletteColour(int i, bool dither) {
  static const int L8[] = {0, 63, 95, 127, 159, 191, 223, 255}, L4[] = {0, 127, 191, 255};
  static const int L6[] = {0, 52, 104, 152, 204, 255}, L7[] = {0, 44, 84, 128, 172, 212, 255};
  if (!dither) return {viaDac(L8[i & 7]), viaDac(L8[(i >> 3) & 7]), viaDac(L4[(i >> 6) & 3])};
  if (i >= 252) return {255, 255, 255};
  return {viaDac(L6[i % 6]), viaDac(L7[(i / 6) % 7]), viaDac(L6[i / 42])};
}

// Where and how the image is shown.
struct Window {
  int xres, yres, xoff, yoff, shrink;
  bool dither;
};

// The screen after drawing image px (w x h, top scanline first) into it.
void drawModel(Indices* screen, const std::vector<FixPixel>& px, int w, int h, const Window& win) {
  Display d{};   // only for the library's dither, which reads the filter type
  d.filterType = FILTER_NHNV;
  const int step = 1 << win.shrink;
  for (int line = 0; line < h && line < win.yres; line += step) {
    for (int x = 0; x < w && x < win.xres; x += step) {
      const int col = (x >> win.shrink) + win.xoff;
      const int row = SH - 1 - win.yoff - (line >> win.shrink);
      if (col < 0 || col >= SW || row < 0 || row >= SH) continue;
      const FixPixel& p = px[size_t(h - 1 - line) * w + x];
      uint8_t raw = uint8_t((p.r >> 5) | ((p.g >> 2) & 0x38) | (p.b & 0xC0));
      if (win.dither) {
        const uint8_t c[4] = {p.r, p.g, p.b, p.a};
        ddFillRow(&d, c, &raw, 1, int16_t(col), int16_t(row));
      }
      (*screen)[size_t(row) * SW + col] = raw;
    }
  }
}

void expectScreen(const std::string& path, const Indices& want, bool dither) {
  int w = 0, h = 0;
  const std::vector<uint8_t> got = decodeScreen(path, &w, &h);
  ASSERT_EQ(w, SW);
  ASSERT_EQ(h, SH);
  for (int row = 0; row < SH; ++row) {
    for (int col = 0; col < SW; ++col) {
      const auto c = paletteColour(want[size_t(row) * SW + col], dither);
      const uint8_t* g = &got[3 * (size_t(row) * SW + col)];
      ASSERT_TRUE(g[0] == c[0] && g[1] == c[1] && g[2] == c[2])
          << "screen column " << col << " row " << row << ": got " << int(g[0]) << "," << int(g[1]) << ","
          << int(g[2]) << " want " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
    }
  }
}

RunResult fusepic(const TempDir& dir, std::vector<std::string> args, const Env& extra = {},
                  bool window = true) {
  Env env = {{"SCREEN_KORV", dir.file("screen.png")}};
  if (window) env.push_back({"WINDOW_KORV", "640 480"});
  env.insert(env.end(), extra.begin(), extra.end());
  args.insert(args.begin(), "-s");
  args.insert(args.end(), {"b", "f", "o"});
  return runIn(dir, "fusepic", args, env);
}

// The output's pixels, after checking that it is complete.
std::vector<FixPixel> outputPixels(const std::string& path, const Pic& bg) {
  const NativeFile f = readNativeImage(readFile(path));
  EXPECT_EQ(f.error, "");
  EXPECT_EQ(f.width, bg.w);
  EXPECT_EQ(f.height, bg.h);
  EXPECT_EQ(f.pixels.size(), size_t(bg.w) * bg.h);
  return f.pixels;
}

// Background and foreground of a run, and the output of the same run without -s.
struct Inputs {
  Pic bg, fg;
  std::vector<FixPixel> plain;
};

Inputs makeInputs(const TempDir& dir, int w, int h) {
  Inputs in{pattern(w, h, 10, 20, 3, 9, false), pattern(w / 2, h / 2, 10 + w / 3, 20 + h / 4, 4, 5, true), {}};
  writePic(dir.file("b"), in.bg);
  writePic(dir.file("f"), in.fg);
  RunResult r = runIn(dir, "fusepic", {"b", "f", "plain"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  in.plain = outputPixels(dir.file("plain"), in.bg);
  return in;
}

TEST(FusepicShow, DrawsTheMergedImageInItsWindow) {
  struct Case {
    const char* name;
    int w, h;                        // image size
    std::vector<std::string> opts;
    Window win;
  } cases[] = {
      {"lower-left corner", 50, 30, {}, {SW, SH, 0, 0, 0, false}},
      {"-o", 50, 30, {"-o", "100", "50"}, {SW, SH, 100, 50, 0, false}},
      {"-r cuts scanlines and runs", 50, 30, {"-r", "23", "11", "-o", "300", "200"}, {23, 11, 300, 200, 0, false}},
      {"-r larger than the image", 50, 30, {"-r", "900", "700"}, {900, 700, 0, 0, 0, false}},
      {"-k 1", 50, 30, {"-k", "1", "-o", "7", "9"}, {SW, SH, 7, 9, 1, false}},
      {"-k 2 and -r", 50, 30, {"-k", "2", "-r", "37", "21", "-o", "5", "5"}, {37, 21, 5, 5, 2, false}},
      {"-k 20 is 13", 50, 30, {"-k", "20", "-o", "1", "2"}, {SW, SH, 1, 2, 13, false}},
      {"out over the right and bottom edges", 50, 30, {"-o", "620", "-12"}, {SW, SH, 620, -12, 0, false}},
      {"out over the left and top edges", 50, 30, {"-o", "-30", "465"}, {SW, SH, -30, 465, 0, false}},
      {"-d", 50, 30, {"-d", "-o", "3", "4"}, {SW, SH, 3, 4, 0, true}},
      // Larger than the screen: the window grows to the image, so the shrunken image is whole.
      {"window raised to the image", 700, 500, {"-k", "1"}, {700, 500, 0, 0, 1, false}},
      {"-r keeps a window smaller than the image", 700, 500, {"-r", "640", "480", "-k", "1"},
       {SW, SH, 0, 0, 1, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Inputs in = makeInputs(dir, c.w, c.h);
    Indices screen = writeStartScreen(dir.file("screen.png"));
    RunResult r = fusepic(dir, c.opts);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(outputPixels(dir.file("o"), in.bg), in.plain);
    drawModel(&screen, in.plain, c.w, c.h, c.win);
    expectScreen(dir.file("screen.png"), screen, c.win.dither);
  }
}

TEST(FusepicShow, WindowOffTheScreenDrawsNothing) {
  const std::vector<std::string> cases[] = {
      {"-o", "640", "0"},
      {"-o", "0", "-480"},
      {"-r", "10", "10", "-o", "-10", "0"},
      {"-o", "0", "480", "-k", "3"},
  };
  for (const auto& opts : cases) {
    SCOPED_TRACE(opts[1] + " " + opts[2]);
    TempDir dir;
    const Inputs in = makeInputs(dir, 50, 30);
    const Indices screen = writeStartScreen(dir.file("screen.png"));
    RunResult r = fusepic(dir, opts);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "fusepic: WARNING Specified window off screen\n");
    EXPECT_EQ(outputPixels(dir.file("o"), in.bg), in.plain);
    expectScreen(dir.file("screen.png"), screen, false);
  }
}

TEST(FusepicShow, WindowOfNoSize) {
  struct Case {
    std::vector<std::string> opts;
    std::string par;   // display.par in the current directory
    std::string err;
  } cases[] = {
      {{"-r", "0", "0"}, "", "B (0 0) (4.000000 3.000000)\n"},
      {{"-r", "20", "-1"}, "", "B (20 -1) (4.000000 3.000000)\n"},
      {{}, "screenxsize 0\n", "B (640 480) (0.000000 3.000000)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    makeInputs(dir, 50, 30);
    writeStartScreen(dir.file("screen.png"));
    if (!c.par.empty()) writeFile(dir.file("display.par"), c.par);
    RunResult r = fusepic(dir, c.opts);
    EXPECT_EQ(r.exitCode, 91);
    EXPECT_EQ(r.err, "clipScreen: Negative values in display specification\n"
                     "A (640 480) (4.000000 3.000000)\n" + c.err);
  }
}

TEST(FusepicShow, DisplayThatCannotBeOpened) {
  // Each time WINDOW_KORV would have helped, the message names it and the modes it takes.
  const std::string end =
      "attachDisplay: set WINDOW_KORV to the video mode to show, its width and height: 320 200, 640 400, "
      "640 480, 800 600, 1024 768, 1280 1024\nfusepic: Error opening display\n";
  struct Case {
    const char* window;   // WINDOW_KORV, null: not set
    std::string err;
  } cases[] = {
      {nullptr, "initDisplay: VDI does not support SVGA mode (0x0003)\n" + end},   // text mode
      {"640x480", "attachDisplay: WINDOW_KORV value garbled\n" + end},
      {"700 500", "attachDisplay: 700 x 500 resolution - not supported\n" + end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    makeInputs(dir, 20, 10);
    Env env;
    if (c.window) env.push_back({"WINDOW_KORV", c.window});
    RunResult r = fusepic(dir, {}, env, false);
    EXPECT_EQ(r.exitCode, 92);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fileExists(dir.file("screen.png")));
  }
}

// Without WINDOW_KORV the mode the screen is in is kept: a second run draws over the first.
// The display's memory is given back before the end.
TEST(FusepicShow, TheScreenStaysBetweenRuns) {
  TempDir dir;
  const Inputs in = makeInputs(dir, 50, 30);
  Indices screen = writeStartScreen(dir.file("screen.png"));
  ASSERT_EQ(fusepic(dir, {"-o", "10", "10"}).exitCode, 0);
  RunResult r = fusepic(dir, {"-o", "40", "20"}, {{"STAMP", "stdout"}}, false);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(" 0 curr, +[0-9]+ high,  fusepic end\n$"))) << r.out;
  drawModel(&screen, in.plain, 50, 30, {SW, SH, 10, 10, 0, false});
  drawModel(&screen, in.plain, 50, 30, {SW, SH, 40, 20, 0, false});
  expectScreen(dir.file("screen.png"), screen, false);
}

// A run that fails after the display opened still leaves what it drew in the screen file.
TEST(FusepicShow, FailingRunKeepsTheScreen) {
  TempDir dir;
  const Inputs in = makeInputs(dir, 50, 30);   // the foreground's top is 8 scanlines down
  writePic(dir.file("b"), in.bg, 4);
  Indices screen = writeStartScreen(dir.file("screen.png"));
  RunResult r = fusepic(dir, {"-o", "20", "30"});
  EXPECT_EQ(r.exitCode, 13);
  EXPECT_EQ(r.err, "TAVfstrm2sbrun: Error in file read\nfusepic: Error in background at scanline 25\n");
  // Scanlines 29 to 26, the background's own, are on the screen.
  const std::vector<FixPixel> top(in.bg.px.begin(), in.bg.px.begin() + 4 * 50);
  drawModel(&screen, top, 50, 4, {SW, SH, 20, 30 + 26, 0, false});
  expectScreen(dir.file("screen.png"), screen, false);
}

// display.par, here found through PRMSPATH: window offset and size, shrink factor, dithering;
// its filter is not used. -D ignores it; -k, -o and -r take precedence over it.
TEST(FusepicShow, ParameterFile) {
  const std::string place = "screenxoffset 200\nscreenyoffset 100\nshrinkfactor 1\nfiltertype AHNV\n";
  struct Case {
    const char* name;
    std::string par;
    std::vector<std::string> opts;
    Window win;
  } cases[] = {
      {"offset and shrink", place, {}, {SW, SH, 200, 100, 1, false}},
      {"-D", place, {"-D"}, {SW, SH, 0, 0, 0, false}},
      {"-k and -o over the file", place, {"-k", "0", "-o", "10", "20"}, {SW, SH, 10, 20, 0, false}},
      {"ditherflag", "ditherflag on\n", {}, {SW, SH, 0, 0, 0, true}},
      {"ditherflag with -D", "ditherflag on\n", {"-D"}, {SW, SH, 0, 0, 0, false}},
      {"small window raised", "screenxres 10\nscreenyres 6\n", {}, {50, 30, 0, 0, 0, false}},
      {"small window and -r", "screenxres 10\nscreenyres 6\n", {"-r", "12", "7"}, {12, 7, 0, 0, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Inputs in = makeInputs(dir, 50, 30);
    std::filesystem::create_directory(dir.file("prms"));
    writeFile(dir.file("prms/display.par"), c.par);
    Indices screen = writeStartScreen(dir.file("screen.png"));
    RunResult r = fusepic(dir, c.opts, {{"PRMSPATH", dir.file("prms")}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    drawModel(&screen, in.plain, 50, 30, c.win);
    expectScreen(dir.file("screen.png"), screen, c.win.dither);
  }
}

TEST(Shrink, HeldToItsRange) {
  const int cases[][2] = {{20, 13}, {13, 13}, {-3, 0}, {0, 0}, {5, 5}};
  for (const auto& c : cases) EXPECT_EQ(clampShrink(c[0]), c[1]) << c[0];
}

}  // namespace
