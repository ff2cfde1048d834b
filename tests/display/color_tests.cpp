// Colour reduction: the plain and dithered conversions, index mode, and the palettes.
#include <cstring>

#include "tests/display/DisplayTest.h"

namespace {

Display withFilter(int type) {
  Display d{};
  d.filterType = static_cast<int16_t>(type);
  return d;
}

// The byte starts as 0xEE, 238, which no case expects, so a conversion that returns 0 without
// writing its result still fails the comparison.
int raw256(int type, Rgba c) {
  Display d = withFilter(type);
  uint8_t raw = 0xEE;
  EXPECT_EQ(color2raw256(&d, c.data(), &raw, 1, 0, 0), 0);
  return raw;
}

TEST(Color, PlainConversions) {
  struct Case {
    int type;
    Rgba colour;
    int raw;
  };
  // Type 0 packs the top bits of red, green and blue: (160, 100, 200) gives 160 >> 5 = 5, (100 >>
  // 5) << 3 = 24 and (200 >> 6) << 6 = 192, together 221. Type 1 steps up sooner: (31, 31, 63) is
  // 0 under type 0 but 1 + 8 + 64 = 73 here. Types 16 to 18 and 32 to 35 copy one byte of the
  // colour.
  const Case cases[] = {
      {0, {255, 255, 255, 0}, 255}, {0, {31, 31, 63, 0}, 0},   {1, {31, 31, 63, 0}, 73},
      {1, {0, 0, 0, 0}, 0},         {1, {0, 5, 0, 0}, 8},      {0, {160, 100, 200, 0}, 5 | 24 | 192},
      {48, {100, 100, 100, 0}, 100}, {48, {255, 255, 255, 0}, 255},
      {16, {10, 20, 30, 40}, 10},   {17, {10, 20, 30, 40}, 20}, {18, {10, 20, 30, 40}, 30},
      {32, {10, 20, 30, 40}, 10},   {33, {10, 20, 30, 40}, 20}, {34, {10, 20, 30, 40}, 30},
      {35, {10, 20, 30, 40}, 40},
  };
  for (const Case& c : cases) EXPECT_EQ(raw256(c.type, c.colour), c.raw) << "type " << c.type;

  // Several colours at once.
  Display d = withFilter(0);
  const uint8_t colours[8] = {255, 255, 255, 0, 32, 0, 0, 0};
  uint8_t raw[2];
  EXPECT_EQ(color2raw256(&d, colours, raw, 2, 0, 0), 0);
  EXPECT_EQ(raw[0], 255);
  EXPECT_EQ(raw[1], 1);
}

TEST(Color, UnknownTypesAreReported) {
  const uint8_t c[4] = {1, 2, 3, 4};
  uint8_t raw[8] = {};
  struct Case {
    int type;
    int (*fn)(Display*, const uint8_t*, uint8_t*, int16_t, int16_t, int16_t);
    const char* message;
  };
  // Each function has its own set of types: 0 is refused by color2raw252 but accepted by
  // color2raw256 and ddFillRow, so the message must name the function that refused.
  const Case cases[] = {
      {2, color2raw256, "color2raw256: unknown filter type (2)!\n"},
      {-1, color2raw256, "color2raw256: unknown filter type (-1)!\n"},
      {0, color2raw252, "color2raw252: unknown filter type (0)!\n"},
      {16, color2raw252, "color2raw252: unknown filter type (16)!\n"},
      {2, ddFillRow, "ddFillRow: unknown filter type (2)!\n"},
      {49, ddFillRow, "ddFillRow: unknown filter type (49)!\n"},
  };
  for (const Case& k : cases) {
    Display d = withFilter(k.type);
    testing::internal::CaptureStderr();
    EXPECT_EQ(k.fn(&d, c, raw, 1, 0, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.message);
  }
}

TEST(Color, Nearest252Levels) {
  Display d = withFilter(1);
  struct Case {
    Rgba colour;
    int raw;
  };
  // A raw value is red + 6 * green + 42 * blue, with levels 0 to 5, 0 to 6 and 0 to 5, so white is
  // 5 + 36 + 210 = 251. The colours sit on both sides of a step: red 51 gives level 1 and 52 level
  // 2, green 43 gives 1 and 44 gives 2. So (51, 43, 52) is 1 + 6 + 84 = 91.
  const Case cases[] = {{{1, 1, 1, 0}, 49},      {{0, 0, 0, 0}, 0},        {{255, 255, 255, 0}, 251},
                        {{51, 43, 52, 0}, 91},   {{52, 44, 51, 0}, 2 + 12 + 42}, {{204, 212, 203, 0}, 5 + 36 + 168}};
  for (const Case& c : cases) {
    uint8_t raw;
    EXPECT_EQ(color2raw252(&d, c.colour.data(), &raw, 1, 0, 0), 0);
    EXPECT_EQ(raw, c.raw) << int(c.colour[0]) << "," << int(c.colour[1]) << "," << int(c.colour[2]);
  }
}

// One dithered byte at screen column x, row y.
int dith(int type, Rgba c, int x, int y) {
  Display d = withFilter(type);
  uint8_t raw = 0xEE;
  EXPECT_EQ(ddFillRow(&d, c.data(), &raw, 1, static_cast<int16_t>(x), static_cast<int16_t>(y)), 0);
  return raw;
}

TEST(Color, DitherExtremesAndPoints) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(dith(1, {0, 0, 0, 255}, x, y), 0);
      EXPECT_EQ(dith(0, {255, 255, 255, 0}, x, y), 251);
    }
  }
  // (100, 100, 100): red and blue between 52 and 104 at 59/64, green between 84 and 128 at 23/64.
  EXPECT_EQ(dith(0, {100, 100, 100, 0}, 0, 0), 2 + 6 * 3 + 42 * 2);
  // At column 0 green reads matrix entry 0, below its 23, and takes level 3; at column 1 it reads
  // 48 and stays on level 2. Red reads 32 and then 16, blue 48 and then 12, below 59 both times,
  // so these two keep level 2.
  EXPECT_EQ(dith(0, {100, 100, 100, 0}, 1, 0), 2 + 6 * 2 + 42 * 2);
  // The single-channel types fill with their one value.
  EXPECT_EQ(dith(17, {10, 20, 30, 40}, 3, 3), 20);
  EXPECT_EQ(dith(48, {100, 100, 100, 0}, 5, 1), 100);
}

TEST(Color, DitherHalfLevelCoversHalfTheBlock) {
  // 26 lies half way from 0 to 52 (fraction 32): the upper level where the matrix is below 32.
  // Each channel reads the matrix one row or one column away from the others.
  struct Case {
    Rgba colour;
    int step;    // raw value of one level up
    int dRow, dCol;
  };
  const Case cases[] = {{{26, 0, 0, 0}, 1, 1, 0}, {{0, 22, 0, 0}, 6, 0, 0}, {{0, 0, 26, 0}, 42, 0, 1}};
  static const int M[8][8] = {{0, 48, 12, 60, 3, 51, 15, 63},  {32, 16, 44, 28, 35, 19, 47, 31},
                              {8, 56, 4, 52, 11, 59, 7, 55},   {40, 24, 36, 20, 43, 27, 39, 23},
                              {2, 50, 14, 62, 1, 49, 13, 61},  {34, 18, 46, 30, 33, 17, 45, 29},
                              {10, 58, 6, 54, 9, 57, 5, 53},   {42, 26, 38, 22, 41, 25, 37, 21}};
  for (const Case& c : cases) {
    int up = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int raw = dith(1, c.colour, x, y);
        const bool expectUp = M[(y + c.dRow) & 7][(x + c.dCol) & 7] < 32;
        EXPECT_EQ(raw, expectUp ? c.step : 0) << "x " << x << " y " << y << " step " << c.step;
        up += raw != 0;
      }
    }
    // Four entries in each matrix row are below 32, and a shift by one row or column only moves
    // them, so 32 of the 64 pixels go up for each channel.
    EXPECT_EQ(up, 32);
  }
}

TEST(Color, DitherRowKeepsThePhase) {
  // A row from column 3 is the same as the tail of a row from column 0, and long rows repeat.
  Display d = withFilter(0);
  const uint8_t c[4] = {90, 150, 30, 0};
  uint8_t whole[40], part[37];
  ddFillRow(&d, c, whole, 40, 0, 5);
  ddFillRow(&d, c, part, 37, 3, 5);
  EXPECT_EQ(memcmp(whole + 3, part, 37), 0);
  for (int i = 8; i < 40; ++i) EXPECT_EQ(whole[i], whole[i - 8]) << i;
  // A byte depends on its column and row alone, not on where the run began. That lets a row be
  // filled in pieces without a visible seam.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(whole[i], dith(0, {90, 150, 30, 0}, i, 5)) << i;
}

TEST(Color, IndexModeAndBackToColours) {
  Display d{};
  uint8_t indices[8] = {};
  // An index sits in the first two bytes of a four-byte colour slot and is cut to its low byte on
  // the way to the raw value, so 0x1234 becomes 0x34.
  const uint16_t a = 0x1234, b = 7;
  memcpy(indices, &a, 2);
  memcpy(indices + 4, &b, 2);
  uint8_t raw[2];
  EXPECT_EQ(index2raw(&d, indices, raw, 2, 0, 0), 0);
  EXPECT_EQ(raw[0], 0x34);
  EXPECT_EQ(raw[1], 7);

  const uint8_t bytes[2] = {200, 3};
  uint8_t out[8];
  memset(out, 0xEE, sizeof out);
  EXPECT_EQ(raw2index(&d, bytes, out, 2), 0);
  uint16_t i0, i1;
  memcpy(&i0, out, 2);
  memcpy(&i1, out + 4, 2);
  EXPECT_EQ(i0, 200);
  EXPECT_EQ(i1, 3);
  EXPECT_EQ(out[2] | out[3] | out[6] | out[7], 0);

  uint8_t red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) red[i] = static_cast<uint8_t>(i), green[i] = static_cast<uint8_t>(255 - i), blue[i] = 9;
  d.red = red, d.green = green, d.blue = blue;
  EXPECT_EQ(raw2col256(&d, bytes, out, 2), 0);
  const uint8_t expect[8] = {200, 55, 9, 0, 3, 252, 9, 0};
  EXPECT_EQ(memcmp(out, expect, 8), 0);
}

class Palette : public CardTest {};

TEST_F(Palette, FilterTypesLoadTheirPalettes) {
  Display* d = open("320 200");
  ASSERT_NE(d, nullptr);
  uint8_t dac[768];

  ASSERT_EQ(d->setMode(d, DISP_FILTER, 0), 0);
  // 3-3-2: entry 0b10'011'101 is red L8[5], green L8[3], blue L4[2].
  EXPECT_EQ(d->red[0x9D], 191);
  EXPECT_EQ(d->green[0x9D], 127);
  EXPECT_EQ(d->blue[0x9D], 191);
  EXPECT_EQ(d->red[255], 255);
  vbeDac(dac);
  EXPECT_EQ(dac[3 * 0x9D], 191 >> 2);
  EXPECT_EQ(dac[3 * 0x9D + 1], 127 >> 2);
  EXPECT_EQ(dac[3 * 0x9D + 2], 191 >> 2);

  // Dithering chosen first, then the type: the 252 palette.
  ASSERT_EQ(d->setMode(d, DISP_DITHER, 1), 0);
  ASSERT_EQ(d->setMode(d, DISP_FILTER, 1), 0);
  // This is 157, the same entry 0x9D as above: it now holds blue level 3, green level 5 and red
  // level 1 of the 252 palette.
  const int e = 42 * 3 + 6 * 5 + 1;
  EXPECT_EQ(d->red[e], 52);
  EXPECT_EQ(d->green[e], 212);
  EXPECT_EQ(d->blue[e], 152);
  // Raw values end at 251, which is white; entries 252 to 255 stand for no dithered colour and are
  // white too. The AND is 255 only if all three channels are.
  for (int i = 251; i < 256; ++i) EXPECT_EQ(d->red[i] & d->green[i] & d->blue[i], 255) << i;

  // Ramps.
  ASSERT_EQ(d->setMode(d, DISP_FILTER, 17), 0);
  EXPECT_EQ(d->red[100], 0);
  EXPECT_EQ(d->green[100], 100);
  EXPECT_EQ(d->blue[100], 0);
  ASSERT_EQ(d->setMode(d, DISP_FILTER, 48), 0);
  EXPECT_EQ(d->red[77] + d->green[77] + d->blue[77], 3 * 77);
  vbeDac(dac);
  EXPECT_EQ(dac[3 * 77], 77 >> 2);

  // An unknown type is reported and the palette stays.
  testing::internal::CaptureStderr();
  EXPECT_EQ(d->setMode(d, DISP_FILTER, 2), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "setColorMap: unknown type (2)\n");
  // The refused type is stored all the same, while the tables and the DAC keep the grey ramp of
  // type 48.
  EXPECT_EQ(d->filterType, 2);
  EXPECT_EQ(d->green[77], 77);
  uint8_t after[768];
  vbeDac(after);
  EXPECT_EQ(memcmp(dac, after, 768), 0);
}

TEST_F(Palette, EntriesInAndOut) {
  Display* d = open("320 200");
  ASSERT_NE(d, nullptr);
  const uint8_t r[3] = {255, 128, 4}, g[3] = {0, 64, 8}, b[3] = {12, 16, 252};
  writeColorMap(d, r, g, b, 10, 3);
  EXPECT_EQ(d->red[11], 128);
  EXPECT_EQ(d->blue[12], 252);
  uint8_t dac[768];
  vbeDac(dac);
  EXPECT_EQ(dac[30], 63);
  EXPECT_EQ(dac[3 * 11 + 1], 16);
  uint8_t rr[3], gg[3], bb[3];
  readColorMap(d, rr, gg, bb, 10, 3);
  EXPECT_EQ(rr[0], 252);   // 6 bits in the hardware
  EXPECT_EQ(gg[1], 64);
  EXPECT_EQ(bb[2], 252);

  // Entries past the end of the palette are left out, not written past the tables.
  writeColorMap(d, r, g, b, 254, 3);
  EXPECT_EQ(d->red[254], 255);
  EXPECT_EQ(d->red[255], 128);
  uint8_t big[4] = {1, 1, 1, 1};
  readColorMap(d, big, big, big, 255, 4);
  EXPECT_EQ(big[1], 1);
  // The value for entry -1 is skipped but still uses up its place in the arrays, so entry 0 gets
  // r[1] = 128 and not r[0].
  writeColorMap(d, r, g, b, -1, 2);
  EXPECT_EQ(d->red[0], 128);
}

}  // namespace
