// The generic drawing layer: lines, rectangles, blended pixels, clearing, the undefined method,
// shrinking and window clipping.
#include <cstring>

#include "tests/display/DisplayTest.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

const uint8_t white[4] = {255, 255, 255, 255};

TEST(Prims, LinesFromEitherEnd) {
  struct Case {
    DispLine line;
    Points points;
  };
  // The points are compared in the order drawn. A flat line runs from its left end and the steep
  // one from its lower end, so swapping the ends gives the same points in the same order: (3, 1)
  // to (0, 0) still starts at (0, 0). Both ends are drawn, and a line of no length is one point.
  const Case cases[] = {
      {{0, 0, 3, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {{3, 1, 0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {{2, 5, 2, 5}, {{2, 5}}},
      {{0, 0, 1, 3}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},       // steep: one point per row
      {{1, 3, 0, 0}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {{0, 3, 3, 0}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},       // falling
      {{5, 2, 1, 2}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
  };
  for (const Case& c : cases) {
    FakeDevice dev;
    EXPECT_EQ(dev.d.fillLine(&dev.d, &c.line, white), 0);
    EXPECT_EQ(dev.puts, c.points) << c.line.x0 << "," << c.line.y0 << " - " << c.line.x1 << "," << c.line.y1;
  }
}

TEST(Prims, RectangleRowsTopFirstAndClear) {
  FakeDevice dev;
  // The fields are top row, bottom row, left and right column, all included: rows 3 to 1 and
  // columns 0 to 4, 5 * 3 = 15 pixels.
  const DispRect r = {3, 1, 0, 4};
  dev.d.fillRect(&dev.d, &r, white);
  ASSERT_EQ(dev.puts.size(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(dev.puts[i], std::make_pair(i % 5, 3 - i / 5));

  // Clearing covers the screen's size plus one row and column, in colour 0.
  FakeDevice clear;
  clear.d.screen.xres = 4;
  clear.d.screen.yres = 3;
  for (auto& row : clear.pixels)
    for (Rgba& p : row) p = {9, 9, 9, 9};
  clear.d.clearDisp(&clear.d);
  // Columns 0 to 4 and rows 0 to 3 make 5 * 4 = 20 pixels; row 4 keeps its old colour.
  EXPECT_EQ(clear.puts.size(), 20u);
  EXPECT_EQ(clear.puts.front(), std::make_pair(0, 3));
  EXPECT_EQ(clear.puts.back(), std::make_pair(4, 0));
  EXPECT_EQ(clear.pixels[3][4], (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(clear.pixels[4][4], (Rgba{9, 9, 9, 9}));
}

TEST(Prims, BlendedPixelByCoverage) {
  const uint8_t colour[4] = {0, 0, 101, 0};
  struct Case {
    int coverage;
    Rgba expect;
  };
  // Coverage runs from 0, which keeps the old pixel, to 256, which takes the new colour; 256 is
  // why it needs more than a byte. At 128 each byte is the mean with the fraction dropped: (200 +
  // 101) / 2 = 150.5 gives 150, and 255 against 0 gives 127. Alpha is blended like the rest.
  const Case cases[] = {{256, {0, 0, 101, 0}}, {0, {10, 21, 200, 255}}, {128, {5, 10, 150, 127}}};
  for (const Case& c : cases) {
    FakeDevice dev;
    dev.pixels[2][1] = {10, 21, 200, 255};
    dev.d.rmwPix(&dev.d, 1, 2, static_cast<int16_t>(c.coverage), colour);
    EXPECT_EQ(dev.pixels[2][1], c.expect) << c.coverage;
  }
}

TEST(Prims, RowsThroughPixels) {
  FakeDevice dev;
  const uint8_t colours[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(dev.d.putRow(&dev.d, 2, 7, 3, colours), 3);
  EXPECT_EQ(dev.pixels[7][3], (Rgba{5, 6, 7, 8}));
  uint8_t back[16];
  memset(back, 0xEE, sizeof back);
  // Reading starts one column before the row just written, so the first pixel comes back as the
  // device's zeros and the 0xEE filling must be overwritten.
  EXPECT_EQ(dev.d.getRow(&dev.d, 1, 7, 4, back), 4);
  const uint8_t expect[16] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(memcmp(back, expect, 16), 0);
}

TEST(Prims, DefaultTableAndUndefinedSlots) {
  FakeDevice dev;
  Display& d = dev.d;
  // The constructor of FakeDevice has put its own putPix and getPix into the table; filling it
  // again takes them out, so that both slots are undefined.
  diInitMths(&d);
  EXPECT_TRUE(isUndefMth(d.setMode));
  EXPECT_TRUE(isUndefMth(d.reserved1));
  EXPECT_TRUE(isUndefMth(d.rawFillRow));
  EXPECT_TRUE(isUndefMth(d.color2raw));
  EXPECT_TRUE(isUndefMth(d.raw2color));
  EXPECT_EQ(d.fillRow, &diFillRow);
  EXPECT_EQ(d.fillLine, &diFillLine);
  EXPECT_EQ(d.fillRect, &diFillRect);
  EXPECT_EQ(d.clearDisp, &diClearDisp);
  EXPECT_TRUE(isUndefMth(d.putPix));
  EXPECT_EQ(d.putRow, &diPutRow);
  EXPECT_TRUE(isUndefMth(d.getPix));
  EXPECT_EQ(d.getRow, &diGetRow);
  EXPECT_EQ(d.rmwPix, &diRmwPix);
  EXPECT_TRUE(isUndefMth(d.minifyPix));
  EXPECT_TRUE(isUndefMth(d.minifyRow));
  EXPECT_FALSE(isUndefMth(d.fillRow));

  EXPECT_EXIT(d.putPix(&d, 0, 0, white), testing::ExitedWithCode(62), "^VDI: method is undefined!\n$");
  EXPECT_EXIT(d.reserved13(&d), testing::ExitedWithCode(62), "^VDI: method is undefined!\n$");
  // A generic method over an undefined device method ends the same way.
  EXPECT_EXIT(d.fillRow(&d, 0, 0, 2, white), testing::ExitedWithCode(62), "^VDI: method is undefined!\n$");
}

TEST(Prims, ShrinkAdjustments) {
  struct Case {
    bool smooth;
    int s, x, y, count;
    int ret, nx, ny, ncount;
  };
  // Shrink s keeps the pixels at multiples of 2^s and moves them to x >> s. Quick: 3..6 with s 1
  // holds 4 and 6, so the run starts at 2 with 2 pixels. Smooth also takes rows that are no
  // multiple: 5..6 with s 2 holds no multiple of 4, yet gives one pixel at 2, the place of the
  // next multiple, 8.
  const Case cases[] = {
      {false, 1, 3, 6, 4, 1, 2, 3, 2},    // pixels 4 and 6 of row 6
      {false, 1, 3, 5, 4, 0, 3, 5, 4},    // odd row not shown, nothing changed
      {false, 1, 4, 0, 4, 1, 2, 0, 2},    // starts on a multiple
      {false, 1, -3, -2, 4, 1, -1, -1, 2},  // -2 and 0, arithmetic shifts
      {false, 2, 5, 4, 2, 0, 2, 1, 0},    // no multiple of 4 in 5..6
      {false, 0, 5, 3, 2, 1, 5, 3, 2},    // no shrink: unchanged
      {true, 2, 5, 5, 2, 1, 2, 1, 1},     // smooth: every row, at least one pixel
      {true, 2, 8, 7, 9, 1, 2, 1, 3},
      {true, 2, 5, 5, 0, 0, 5, 5, 0},     // an empty run stays empty
  };
  for (const Case& c : cases) {
    Display d{};
    d.shrink = static_cast<int16_t>(c.s);
    int16_t x = static_cast<int16_t>(c.x), y = static_cast<int16_t>(c.y), n = static_cast<int16_t>(c.count);
    const int ret = c.smooth ? sMinify(&d, &x, &y, &n, white) : qMinify(&d, &x, &y, &n, white);
    EXPECT_EQ(ret, c.ret) << c.smooth << " s" << c.s << " x" << c.x << " y" << c.y << " n" << c.count;
    // The new place has a meaning only for a run that is shown, so it is compared only after a
    // return of 1.
    if (ret) {
      EXPECT_EQ(x, c.nx) << c.x;
      EXPECT_EQ(y, c.ny) << c.y;
      EXPECT_EQ(n, c.ncount) << c.count;
    }
  }
}

TEST(Prims, ShrinkRowsCompactColours) {
  struct Case {
    bool smooth;
    int s, x, count;
    std::vector<uint8_t> kept;   // the first byte of each colour left
  };
  const Case cases[] = {
      {false, 1, 3, 5, {1, 3}},      // pixels 4 and 6 of 3..7
      {false, 1, 4, 5, {0, 2, 4}},   // 4, 6, 8 of 4..8
      {false, 2, 1, 9, {3, 7}},      // 4 and 8 of 1..9
      {true, 2, 5, 2, {1}},          // no multiple: the piece's last pixel
      {false, 0, 0, 3, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    Display d{};
    d.shrink = static_cast<int16_t>(c.s);
    uint8_t colours[64];
    // Colour i is four bytes of value i, so the bytes left at the front tell which pixels were
    // kept: in the first case index 1 is pixel 4 and index 3 is pixel 6.
    for (int i = 0; i < 16; ++i) memset(colours + 4 * i, i, 4);
    int16_t x = static_cast<int16_t>(c.x), y = 0, n = static_cast<int16_t>(c.count);
    const int ret = c.smooth ? sMinifyRow(&d, &x, &y, &n, colours) : qMinifyRow(&d, &x, &y, &n, colours);
    ASSERT_EQ(ret, 1);
    ASSERT_EQ(n, static_cast<int>(c.kept.size())) << c.x;
    for (int j = 0; j < n; ++j) {
      EXPECT_EQ(colours[4 * j], c.kept[j]) << "x " << c.x << " entry " << j;
      EXPECT_EQ(colours[4 * j + 3], c.kept[j]);
    }
  }
}

// The corners x1 and y1 stay 0: clipScreen works them out for both areas and for the overlap.
DispArea area(int xres, int yres, int xoff, int yoff, float xsize = 4.0f, float ysize = 3.0f) {
  DispArea a{};
  a.xres = static_cast<int16_t>(xres);
  a.yres = static_cast<int16_t>(yres);
  a.xoff = static_cast<int16_t>(xoff);
  a.yoff = static_cast<int16_t>(yoff);
  a.xsize = xsize;
  a.ysize = ysize;
  return a;
}

TEST(Prims, ClipWindowToScreen) {
  DispArea a = area(640, 480, 0, 0), b = area(320, 200, 400, 0), v{};
  // A value other than 0, so that the check below shows clipScreen clearing it.
  v.xsize = 7.0f;
  ASSERT_EQ(clipScreen(&a, &b, &v), 1);
  EXPECT_EQ(a.x1, 639);
  EXPECT_EQ(a.y1, 479);
  EXPECT_EQ(b.x1, 719);
  EXPECT_EQ(b.y1, 199);
  EXPECT_EQ(v.xoff, 400);
  EXPECT_EQ(v.yoff, 0);
  EXPECT_EQ(v.xres, 240);
  EXPECT_EQ(v.yres, 200);
  EXPECT_EQ(v.x1, 639);
  EXPECT_EQ(v.y1, 199);
  EXPECT_EQ(v.xsize, 0.0f);

  // A window below and left of the screen keeps only its overlap.
  b = area(100, 100, -50, -60);
  // Columns -50 to 49 and rows -60 to 39 leave 50 by 40 pixels on the screen.
  ASSERT_EQ(clipScreen(&a, &b, &v), 1);
  EXPECT_EQ(v.xoff, 0);
  EXPECT_EQ(v.yoff, 0);
  EXPECT_EQ(v.xres, 50);
  EXPECT_EQ(v.yres, 40);

  b = area(320, 200, 700, 0);
  EXPECT_EQ(clipScreen(&a, &b, &v), 0);
  // Row 480 is the first one past the last row 479, so the areas touch and do not overlap.
  b = area(320, 200, 0, 480);
  EXPECT_EQ(clipScreen(&a, &b, &v), 0);
}

TEST(Prims, ClipRefusesEmptyAreas) {
  DispArea a = area(640, 480, 0, 0), b = area(0, 200, 0, 0), v{};
  EXPECT_EXIT(clipScreen(&a, &b, &v), testing::ExitedWithCode(91),
              "^clipScreen: Negative values in display specification\n"
              "A \\(640 480\\) \\(4\\.000000 3\\.000000\\)\n"
              "B \\(0 200\\) \\(4\\.000000 3\\.000000\\)\n$");
  b = area(320, 200, 0, 0, 4.0f, 0.0f);
  EXPECT_EXIT(clipScreen(&a, &b, &v), testing::ExitedWithCode(91), "B \\(320 200\\) \\(4\\.000000 0\\.000000\\)");
  a = area(640, -1, 0, 0);
  b = area(320, 200, 0, 0);
  EXPECT_EXIT(clipScreen(&a, &b, &v), testing::ExitedWithCode(91), "A \\(640 -1\\)");
}

}  // namespace
