// The VESA SVGA device on the emulated card: choosing and setting the mode, the card's branches,
// banked drawing and reading, the attributes, and the screen file between runs.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>

#include "display/vesa.h"
#include "tests/display/DisplayTest.h"

namespace {

// Writes a PNG of the given colour type and depth; palette entry i is (i, 255 - i, 3 i), pixel
// (x, y) is pix(x, y). A text chunk marks it as the test's own, so a rewrite shows.
void writePng(const std::string& path, int w, int h, int colorType, int depth,
              const std::function<uint8_t(int, int)>& pix) {
  // A fatal assertion inside a helper returns from the helper alone. If the file can't be created,
  // the calling test goes on without a picture.
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color plte[256];
  for (int i = 0; i < 256; ++i)
    plte[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(3 * i)};
  // The palette gets 1 << depth entries, so a depth of 4 writes 16 of the 256 prepared colours and
  // a depth of 8 writes them all. The grey and RGB pictures carry no palette.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, plte, 1 << depth);
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<char*>("Comment");
  text.text = const_cast<char*>("test screen");
  png_set_text(png, info, &text, 1);
  png_write_info(png, info);
  // The row buffer below holds one byte per sample whatever the depth. With packing on, libpng
  // squeezes those bytes into the file's smaller pixels, so at depth 4 pix must return values from
  // 0 to 15.
  if (depth < 8) png_set_packing(png);
  const int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  std::vector<uint8_t> row(static_cast<size_t>(w * channels));
  for (int y = 0; y < h; ++y) {
    // An RGB picture gets the same value in all three channels, because pix knows nothing of
    // channels.
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) row[static_cast<size_t>(x * channels + c)] = pix(x, y);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  fclose(f);
}

// The values wrap at 256 and differ between neighbouring columns and rows, so a shifted or flipped
// picture shows up. For example pattern(5, 7) = 35 + 21 = 56, and pattern(799, 599) = 7390 & 0xFF
// = 222.
uint8_t pattern(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 3) & 0xFF); }

// Width, height, depth and colour type from a PNG's header.
struct PngHead {
  uint32_t w, h;
  int depth, type;
};
PngHead pngHead(const std::string& bytes) {
  // PNG stores its numbers with the high byte first. Going through uint8_t keeps a byte of 0x80 or
  // more from being sign-extended: width 640 is the bytes 0, 0, 2, 0x80, which give 2 << 8 | 0x80.
  auto be32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) << 24 | static_cast<uint8_t>(bytes[at + 1]) << 16 |
                                 static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]));
  };
  // The fixed offsets rely on the header chunk coming first: 8 bytes of signature, 4 of length and
  // 4 of chunk type put the width at 16, the height at 20, the depth at 24 and the colour type at
  // 25. A file too short for that, or without the PNG letters, gives all zeros.
  if (bytes.size() < 26 || bytes.compare(1, 3, "PNG") != 0) return {0, 0, 0, 0};
  return {be32(16), be32(20), static_cast<uint8_t>(bytes[24]), static_cast<uint8_t>(bytes[25])};
}

// The result points at one static buffer that the next call overwrites. Use it at once, or keep
// the pointer only as long as nothing else calls rgba; two results can't be compared with each
// other.
const uint8_t* rgba(uint8_t r, uint8_t g = 0, uint8_t b = 0, uint8_t a = 0) {
  static uint8_t c[4];
  c[0] = r, c[1] = g, c[2] = b, c[3] = a;
  return c;
}

// Adds to the card fixture what these tests share. Releasing a changed display saves the screen
// file, and the next open starts from that file, so a test that loops over cards or modes calls
// forget() first to begin each round with a blank screen.
class Vesa : public CardTest {
 protected:
  // Opens in mode window with the red ramp, where a colour's raw byte is its red.
  Display* openRed(const char* window) {
    // open() without a message pointer also expects standard error to stay empty. If the display
    // is refused, the null is passed on for the caller to assert.
    Display* d = open(window);
    if (d) {
      EXPECT_EQ(d->setMode(d, DISP_FILTER, 16), 0);
    }
    return d;
  }
  // A screen file that does not exist is no error here: the card then starts in text mode with
  // empty video memory.
  void forget() { remove(screen.c_str()); }
};

// Where WINDOW_KORV would have given the card a mode, the failure names the setting and its modes.
#define ASK_FOR_MODE \
  "attachDisplay: set WINDOW_KORV to the video mode to show, its width and height: 320 200, 640 400, 640 480, " \
  "800 600, 1024 768, 1280 1024\n"

// With no setting and no screen file the card is in text mode 3, which the device refuses. The
// refused open must not leave a screen file behind either.
TEST_F(Vesa, TextModeAloneCannotShow) {
  std::string msg;
  EXPECT_EQ(open(nullptr, &msg), nullptr);
  EXPECT_EQ(msg, "initDisplay: VDI does not support SVGA mode (0x0003)\n" ASK_FOR_MODE);
  EXPECT_FALSE(fileExists(screen));
}

// Two numbers separated by white space choose the mode; leading blanks and text after the second
// number are ignored. Garbled text and an unknown size fail with different messages, but both add
// the list of modes.
TEST_F(Vesa, WindowSettingChoosesTheMode) {
  struct Case {
    const char* window;
    const char* message;
    int mode, xres, yres;
  };
  // A mode of 0 marks a setting that must be refused; its size columns are then unused.
  const Case cases[] = {
      {"640 480", "", 0x101, 640, 480},
      {"  320\t200 and more", "", 0x13, 320, 200},
      {"1280 1024", "", 0x107, 1280, 1024},
      {"640x480", "attachDisplay: WINDOW_KORV value garbled\n" ASK_FOR_MODE, 0, 0, 0},
      {"640", "attachDisplay: WINDOW_KORV value garbled\n" ASK_FOR_MODE, 0, 0, 0},
      {"", "attachDisplay: WINDOW_KORV value garbled\n" ASK_FOR_MODE, 0, 0, 0},
      {"700 500", "attachDisplay: 700 x 500 resolution - not supported\n" ASK_FOR_MODE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    forget();
    std::string msg;
    Display* d = open(c.window, &msg);
    EXPECT_EQ(msg, c.message) << c.window;
    if (!c.mode) {
      EXPECT_EQ(d, nullptr) << c.window;
      continue;
    }
    ASSERT_NE(d, nullptr) << c.window;
    EXPECT_EQ(vbeCurrentMode(), c.mode);
    // Right after opening, the window covers the whole screen. The physical size is 4 by 3 in each
    // mode tried, even for 320 x 200 and 1280 x 1024, whose pixels are therefore not square.
    for (const DispArea* a : {&d->screen, &d->window}) {
      EXPECT_EQ(a->xres, c.xres);
      EXPECT_EQ(a->yres, c.yres);
      EXPECT_EQ(a->xoff, 0);
      EXPECT_EQ(a->yoff, 0);
      EXPECT_EQ(a->x1, c.xres - 1);
      EXPECT_EQ(a->y1, c.yres - 1);
      EXPECT_EQ(a->xsize, 4.0f);
      EXPECT_EQ(a->ysize, 3.0f);
    }
    // Device rows count from the bottom and screen rows from the top, so topRow - y converts one
    // into the other.
    EXPECT_EQ(d->topRow, c.yres - 1);
    release();
  }
}

// Each case spoils one property of the default card and names the exact message that must follow.
// The VGA mode 320 200 opens without VBE, with an empty mode list and without mode info, so those
// steps must apply to the SVGA modes alone.
TEST_F(Vesa, CardBranches) {
  struct Case {
    const char* what;
    std::function<void(VbeCard&)> card;
    const char* window;
    const char* message;   // "" when the display opens
  };
  // 0xFFFF ends a VBE mode list, so writing it into an entry hides that mode and those after it.
  // The list filled with 0x100 has no end mark, and the search must stop by itself at the end of
  // the array. Mode attributes of 0x1A have bit 0 clear, which means the mode is not available.
  const Case cases[] = {
      {"VGA without VBE", [](VbeCard& c) { c.vbe = false; }, "320 200", ""},
      {"SVGA without VBE", [](VbeCard& c) { c.vbe = false; }, "640 480",
       "initDisplay: VESA BIOS Extension not present\n"},
      {"text mode without VBE", [](VbeCard& c) { c.vbe = false; }, nullptr,
       "initDisplay: VDI does not support SVGA mode (0x0003)\n" ASK_FOR_MODE},
      {"signature", [](VbeCard& c) { memcpy(c.signature, "VBE2", 4); }, "640 480",
       "initDisplay: VESA signature block not found\n"},
      {"current mode", [](VbeCard& c) { c.failGetMode = true; }, "640 480", "initDisplay: Error reading VESA mode\n"},
      {"mode list", [](VbeCard& c) { c.modes[4] = 0xFFFF; }, "1024 768",
       "initDisplay: VGA card does not support VESA mode (0x0105)\n"},
      {"empty list, VGA mode", [](VbeCard& c) { c.modes[0] = 0xFFFF; }, "320 200", ""},
      {"list without end", [](VbeCard& c) { for (uint16_t& m : c.modes) m = 0x100; }, "640 480",
       "initDisplay: VGA card does not support VESA mode (0x0101)\n"},
      {"set mode", [](VbeCard& c) { c.failSetMode = true; }, "640 480",
       "initDisplay: Error initializing VESA mode (0x0101)\n"},
      {"mode info", [](VbeCard& c) { c.failModeInfo = true; }, "640 480",
       "initDisplay: Error getting info about VESA mode (0x0101)\n"},
      {"mode info, VGA mode", [](VbeCard& c) { c.failModeInfo = true; }, "320 200", ""},
      {"disabled", [](VbeCard& c) { c.modeAttrs = 0x1A; }, "800 600", "initDisplay: VESA mode (0x0103) is disabled\n"},
      {"granularity 3", [](VbeCard& c) { c.granularity = 3; }, "640 480",
       "initDisplay: Unsupported window granularity (3)\n"},
      {"granularity 128", [](VbeCard& c) { c.granularity = 128; }, "640 480",
       "initDisplay: Unsupported window granularity (128)\n"},
      {"granularity 0", [](VbeCard& c) { c.granularity = 0; }, "640 480",
       "initDisplay: Unsupported window granularity (0)\n"},
      {"granularity 4", [](VbeCard& c) { c.granularity = 4; }, "640 480", ""},
  };
  for (const Case& c : cases) {
    forget();
    VbeCard card = vbeDefaultCard();
    c.card(card);
    vbeSetCard(card);
    std::string msg;
    Display* d = open(c.window, &msg);
    EXPECT_EQ(msg, c.message) << c.what;
    // An empty message and an open display must go together: a refusal without a word fails here,
    // and so does a display that opens after complaining.
    EXPECT_EQ(d != nullptr, c.message[0] == 0) << c.what;
    release();
  }
}

// The granularity is in KB and becomes a shift and a mask for splitting a video address into bank
// and offset: 4 KB gives shift 12 and mask 0xFFF. In the window attributes bit 0 means present,
// bit 1 readable and bit 2 writable, so 7 does everything, 3 only reads and 5 only writes. Window
// number 0 is A and 1 is B.
TEST_F(Vesa, WindowsAndBanksOfTheMode) {
  struct Case {
    uint16_t granularity;
    uint8_t a, b;
    uint16_t aSeg, bSeg;
    int shift, readWin, writeWin;
  };
  const Case cases[] = {
      {64, 7, 0, 0xA000, 0, 16, 0, 0},
      {4, 7, 0, 0xA000, 0, 12, 0, 0},
      {1, 7, 0, 0xA000, 0, 10, 0, 0},
      {64, 3, 5, 0xA000, 0xB000, 16, 0, 1},   // A reads, B writes
      {64, 5, 3, 0xA000, 0xB000, 16, 1, 0},
      {64, 3, 5, 0xA000, 0xA000, 16, 0, 1},   // both at one segment
      {64, 1, 1, 0xA000, 0xB000, 16, 0, 0},   // neither: A
  };
  for (const Case& c : cases) {
    VbeCard card = vbeDefaultCard();
    card.granularity = c.granularity;
    card.winAAttrs = c.a;
    card.winBAttrs = c.b;
    card.winASeg = c.aSeg;
    card.winBSeg = c.bSeg;
    vbeSetCard(card);
    ASSERT_NE(open("640 480"), nullptr);
    EXPECT_EQ(vesa.granShift, c.shift);
    EXPECT_EQ(vesa.granMask, (1u << c.shift) - 1);
    EXPECT_EQ(vesa.winBytes, 65536u);
    EXPECT_EQ(vesa.readWin, c.readWin) << int(c.a) << " " << int(c.b);
    EXPECT_EQ(vesa.writeWin, c.writeWin) << int(c.a) << " " << int(c.b);
    EXPECT_EQ(vesa.pitch, 640u);
    release();
  }
}

// The first round asks for no mode, the second for the one already showing. Both must leave the
// card's mode alone, as setting it would clear the picture.
TEST_F(Vesa, KeepsTheModeOnTheScreen) {
  writePng(screen, 800, 600, PNG_COLOR_TYPE_PALETTE, 8, pattern);
  for (const char* window : {static_cast<const char*>(nullptr), "800 600"}) {
    Display* d = open(window);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(vbeCurrentMode(), 0x103);
    // Not set again, so the picture is still there, and the tables hold the DAC's palette.
    EXPECT_EQ(screenByte(5, 7), pattern(5, 7));
    EXPECT_EQ(screenByte(799, 599), pattern(799, 599));
    // The DAC keeps 6 bits per colour, so values come back rounded down to a multiple of 4. Entry
    // 200 has green 255 - 200 = 55, which reads as 52; blue of entry 20 is 3 * 20 = 60 and
    // survives unchanged.
    EXPECT_EQ(d->red[200], 200);
    EXPECT_EQ(d->green[200], 52);
    EXPECT_EQ(d->blue[20], 60);
    release();
  }
}

TEST_F(Vesa, FreshDisplay) {
  // Taken before the display exists, so that the comparison after release() shows whether opening
  // and closing give back all the memory they counted.
  const int32_t before = byteCnt;
  Display* d = open("640 480");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "VESA SVGA");
  EXPECT_STREQ(getDispName(d), "VESA SVGA");
  EXPECT_STREQ(getDispName(nullptr), "VESA SVGA");
  EXPECT_EQ(d->cmapSize, 256);
  EXPECT_EQ(d->dispMode, 0);
  EXPECT_EQ(d->filterType, -1);
  EXPECT_EQ(d->ditherFlag, 0);
  EXPECT_EQ(d->minifyMode, 1);
  EXPECT_EQ(d->attr3, 0);
  EXPECT_EQ(d->attr4, 0);
  EXPECT_EQ(d->attr5, -1);
  EXPECT_EQ(d->attr6, -1);
  EXPECT_EQ(d->shrink, 0);
  // Which function sits in each slot is part of the contract: the device puts in its own row and
  // pixel functions, the generic layer supplies fillLine and rmwPix, and putRow and rawFillRow
  // stay undefined in this mode.
  EXPECT_EQ(d->setMode, &setMode);
  EXPECT_EQ(d->fillRow, &vesaFillRow);
  EXPECT_EQ(d->putPix, &vesaPutPix);
  EXPECT_EQ(d->getPix, &vesaGetPix);
  EXPECT_EQ(d->getRow, &vesaGetRow);
  EXPECT_EQ(d->color2raw, &color2raw256);
  EXPECT_EQ(d->raw2color, &raw2col256);
  EXPECT_EQ(d->minifyPix, &qMinify);
  EXPECT_EQ(d->minifyRow, &qMinifyRow);
  EXPECT_EQ(d->fillLine, &diFillLine);
  EXPECT_EQ(d->rmwPix, &diRmwPix);
  EXPECT_TRUE(isUndefMth(d->putRow));
  EXPECT_TRUE(isUndefMth(d->rawFillRow));
  // The tables start as the card's palette: a grey ramp on a card that showed nothing yet.
  EXPECT_EQ(d->red[201], 200);
  EXPECT_EQ(d->blue[3], 0);
  release();
  EXPECT_EQ(byteCnt, before);
}

TEST_F(Vesa, PixelsLandOnTheScreen) {
  Display* d = openRed("640 480");
  ASSERT_NE(d, nullptr);
  d->putPix(d, 0, 0, rgba(77));
  // Device row 0 is the bottom of the picture, which is row 479 counted from the top.
  EXPECT_EQ(screenByte(0, 479), 77);
  uint8_t c[4];
  d->getPix(d, 0, 0, c);
  EXPECT_EQ(memcmp(c, rgba(77), 4), 0);

  // Moving the window by hand shifts later drawing: pixel (0, 0) now belongs at column 10 and row
  // 479 - 20 = 459 from the top.
  d->window.xoff = 10;
  d->window.yoff = 20;
  d->putPix(d, 0, 0, rgba(78));
  EXPECT_EQ(screenByte(10, 459), 78);

  // Off the screen nothing is drawn, and reading gives colour 0.
  vbeResetCounts();
  // With the window at (10, 20) these calls reach column -1, row 480 and row -1, and the row fill
  // covers columns -20 to -1. Each is just past an edge, so a limit that is off by one would draw.
  d->putPix(d, -11, 0, rgba(1));
  d->putPix(d, 0, 460, rgba(1));
  d->putPix(d, 0, -21, rgba(1));
  d->fillRow(d, -30, 5, 20, rgba(1));
  EXPECT_EQ(vbeCounts().writeSpans, 0u);
  memset(c, 0xEE, 4);
  // 630 + 10 is column 640, the first one past the right edge. The 0xEE filling shows that getPix
  // really writes the four bytes.
  d->getPix(d, 630, 0, c);
  EXPECT_EQ(memcmp(c, rgba(0), 4), 0);

  // Rows are cut at the screen's edges, not at the window's.
  d->window.xoff = 0;
  d->window.yoff = 0;
  d->fillRow(d, 630, 1, 20, rgba(5));
  for (int col = 630; col < 640; ++col) EXPECT_EQ(screenByte(col, 478), 5);
  EXPECT_EQ(screenByte(629, 478), 0);
  // Screen row 479 follows row 478 in video memory, so a row not cut at column 640 would have run
  // on into this pixel and wiped the 77.
  EXPECT_EQ(screenByte(0, 479), 77);
  d->fillRow(d, -5, 2, 10, rgba(6));
  for (int col = 0; col < 5; ++col) EXPECT_EQ(screenByte(col, 477), 6);
  EXPECT_EQ(screenByte(5, 477), 0);
  // This is the byte just before screen row 477. A fill that started at column -5 without being
  // cut would have landed here.
  EXPECT_EQ(screenByte(639, 476), 0);
}

// Rows of 640 bytes do not fit evenly into 64 KB banks. Device row 377 is screen row 479 - 377 =
// 102: its first 256 bytes end bank 0 and the other 384 start bank 1.
TEST_F(Vesa, RowAcrossABankIsTwoFillsAndOneBankChange) {
  Display* d = openRed("640 480");
  ASSERT_NE(d, nullptr);
  // The counts below depend on this: from another bank the row would need two changes instead of
  // one.
  d->putPix(d, 0, 479, rgba(1));   // the window is at bank 0 now
  vbeResetCounts();
  // Screen row 102 holds video bytes 65280 .. 65919.
  d->fillRow(d, 0, 377, 640, rgba(9));
  EXPECT_EQ(vbeCounts().writeSpans, 2u);
  EXPECT_EQ(vbeCounts().windowSets, 1u);
  for (uint32_t at = 65280; at < 65920; ++at) ASSERT_EQ(vbePeek(at), 9) << at;
  EXPECT_EQ(vbePeek(65279), 0);
  EXPECT_EQ(vbePeek(65920), 0);
  // The next row is in the bank the window is at: no change.
  d->fillRow(d, 0, 376, 640, rgba(8));
  EXPECT_EQ(vbeCounts().writeSpans, 3u);
  EXPECT_EQ(vbeCounts().windowSets, 1u);

  // The card itself shows only window size bytes from the window's position.
  EXPECT_NE(vbeSpan(0xA000, 65000, 536, VBE_WRITE), nullptr);
  EXPECT_EQ(vbeSpan(0xA000, 65000, 537, VBE_WRITE), nullptr);
  EXPECT_EQ(vbeSpan(0xB000, 0, 1, VBE_READ), nullptr);
  EXPECT_NE(vbeSpan(VBE_ROM_SEG, 0x100, 2, VBE_READ), nullptr);
  EXPECT_EQ(vbeSpan(VBE_ROM_SEG, 0x100, 2, VBE_WRITE), nullptr);
}

// The spans column is the number of pieces a full row must be drawn in. It depends on where the
// window can be placed as well as on its size.
TEST_F(Vesa, RowsOverOtherBankLayouts) {
  struct Case {
    uint16_t granularity, winSize, pad;
    const char* window;
    int row;
    uint32_t spans;
  };
  // In the third case row 3 starts at 3 * 1290 = 3870 and ends before 5150, so it splits at 4096
  // and 5120 into 226, 1024 and 30 bytes. In the last one row 81 covers 64800 to 65599; the window
  // is placed at 31 * 2048 = 63488 and reaches 67584, so the row fits in one piece although it
  // crosses 64 KB.
  const Case cases[] = {
      {4, 64, 0, "640 480", 102, 1},      // 4 KB banks: the window reaches past the row
      {64, 64, 0, "1280 1024", 51, 2},    // 65280 + 1280 crosses 64 KB
      {1, 1, 10, "1280 1024", 3, 3},      // 1 KB windows: three pieces, rows 1290 bytes apart
      {2, 4, 0, "800 600", 81, 1},
  };
  for (const Case& c : cases) {
    forget();
    VbeCard card = vbeDefaultCard();
    card.granularity = c.granularity;
    card.winSize = c.winSize;
    card.pitchPad = c.pad;
    vbeSetCard(card);
    Display* d = openRed(c.window);
    ASSERT_NE(d, nullptr);
    vbeResetCounts();
    const int width = d->screen.xres;
    d->fillRow(d, 0, static_cast<int16_t>(d->topRow - c.row), static_cast<int16_t>(width), rgba(9));
    EXPECT_EQ(vbeCounts().writeSpans, c.spans) << c.window << " granularity " << c.granularity;
    const uint32_t start = static_cast<uint32_t>(c.row) * static_cast<uint32_t>(vbePitch());
    // The pitch includes the padding, so row addresses must come from it and not from the screen's
    // width.
    EXPECT_EQ(vbePitch(), width + c.pad);
    for (int i = 0; i < width; ++i) ASSERT_EQ(vbePeek(start + static_cast<uint32_t>(i)), 9) << i;
    // The bytes on both sides of the row must be untouched; with padding, the one after it is a
    // pad byte that no column shows.
    EXPECT_EQ(vbePeek(start - 1), 0);
    EXPECT_EQ(vbePeek(start + static_cast<uint32_t>(width)), 0);

    // Read back through the same banks.
    std::vector<uint8_t> back(static_cast<size_t>(width) * 4, 0xEE);
    d->getRow(d, 0, static_cast<int16_t>(d->topRow - c.row), static_cast<int16_t>(width), back.data());
    for (int i = 0; i < width; ++i) ASSERT_EQ(back[static_cast<size_t>(4 * i)], 9) << i;
    release();
  }
}

// Reading and writing go through different windows, each with its own bank position, even when
// both sit at one segment. A driver that kept a single current bank would read from the wrong
// place.
TEST_F(Vesa, SeparateReadAndWriteWindows) {
  struct Case {
    uint8_t a, b;
    uint16_t bSeg;
  };
  const Case cases[] = {{3, 5, 0xB000}, {5, 3, 0xB000}, {3, 5, 0xA000}};
  for (const Case& c : cases) {
    forget();
    VbeCard card = vbeDefaultCard();
    card.winAAttrs = c.a;
    card.winBAttrs = c.b;
    card.winBSeg = c.bSeg;
    vbeSetCard(card);
    Display* d = openRed("640 480");
    ASSERT_NE(d, nullptr);
    d->fillRow(d, 0, 377, 640, rgba(9));
    // Device row 378 is screen row 101, wholly in bank 0. This takes the write window back there
    // after the row before left it at bank 1, while the reads that follow need both banks.
    d->fillRow(d, 200, 378, 100, rgba(4));
    uint8_t back[4 * 640];
    d->getRow(d, 0, 377, 640, back);
    for (int i = 0; i < 640; ++i) ASSERT_EQ(back[4 * i], 9) << i;
    uint8_t one[4];
    d->getPix(d, 250, 378, one);
    EXPECT_EQ(one[0], 4);
    release();
  }

  // Neither window reads or writes: nothing is drawn or read.
  forget();
  VbeCard card = vbeDefaultCard();
  // Attributes of 1 say the window is present but can be neither read nor written.
  card.winAAttrs = 1;
  vbeSetCard(card);
  Display* d = openRed("640 480");
  ASSERT_NE(d, nullptr);
  d->fillRow(d, 0, 0, 640, rgba(9));
  EXPECT_EQ(screenByte(10, 479), 0);
}

// Pixels off the screen come back as zeros in their own places, so the visible ones keep their
// positions in the buffer. From column -3, the first three of eight pixels are 0 and the other
// five hold the row's colour. The 0xEE filling exposes any byte left unwritten.
TEST_F(Vesa, ReadingRowsKeepsPixelPlaces) {
  Display* d = openRed("320 200");
  ASSERT_NE(d, nullptr);
  d->fillRow(d, 0, 0, 320, rgba(40));
  uint8_t out[32];
  memset(out, 0xEE, sizeof out);
  d->getRow(d, -3, 0, 8, out);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[4 * i], i < 3 ? 0 : 40) << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[4 * i + 3], 0) << i;
  memset(out, 0xEE, sizeof out);
  d->getRow(d, 316, 0, 8, out);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[4 * i], i < 4 ? 40 : 0) << i;
  memset(out, 0xEE, sizeof out);
  // Row 200 is one above the top of a 200-row screen, so the whole buffer must be zeroed.
  d->getRow(d, 0, 200, 8, out);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(out[i], 0) << i;

  // Index mode: the raw bytes are the values.
  ASSERT_EQ(d->setMode(d, DISP_MODE, 1), 0);
  EXPECT_EQ(d->filterType, -1);
  // In index mode a pixel still takes four bytes, but its value is the 16-bit number in the first
  // two. The screen has 8 bits, so 0x0133 is stored as 0x33 and reads back as 0x33 with a zero
  // high byte.
  uint8_t index[4] = {};
  const uint16_t value = 0x0133;
  memcpy(index, &value, 2);
  d->fillRow(d, 10, 0, 3, index);
  EXPECT_EQ(screenByte(11, 199), 0x33);
  d->getRow(d, 9, 0, 3, out);
  uint16_t got[3];
  for (int i = 0; i < 3; ++i) memcpy(&got[i], out + 4 * i, 2);
  // Column 9 lies just before the fill and still holds the 40 written in colour mode; changing the
  // mode attribute does not clear the screen.
  EXPECT_EQ(got[0], 40);
  EXPECT_EQ(got[1], 0x33);
  EXPECT_EQ(got[2], 0x33);
}

TEST_F(Vesa, DitheredRowRunsOnAcrossTheBank) {
  // Screen row 102 of 640-byte rows crosses 64 KB at column 256; with 643-byte rows, row 101
  // crosses it at column 593, in the middle of the 8-pixel pattern.
  const uint8_t* c = rgba(100, 150, 30);
  // The pointer from rgba stays good through both rounds because nothing in this test calls rgba
  // again; openRed is not used here either.
  for (const auto& [pad, row] : {std::pair<uint16_t, int>{0, 102}, {3, 101}}) {
    forget();
    VbeCard card = vbeDefaultCard();
    card.pitchPad = pad;
    vbeSetCard(card);
    Display* d = open("640 480");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->setMode(d, DISP_DITHER, 1), 0);
    ASSERT_EQ(d->setMode(d, DISP_FILTER, 0), 0);
    EXPECT_EQ(d->fillRow, &vesaDithRow);
    vbeResetCounts();
    d->fillRow(d, 0, static_cast<int16_t>(479 - row), 640, c);
    EXPECT_EQ(vbeCounts().writeSpans, 2u) << pad;
    uint8_t expect[640];
    // The expected row is built in one go from column 0. The device draws it in two pieces, and
    // the second must carry on the dither pattern from its own column instead of starting it
    // afresh. The pattern's row is the one counted from the top.
    ddFillRow(d, c, expect, 640, 0, static_cast<int16_t>(row));
    const uint32_t start = static_cast<uint32_t>(row) * static_cast<uint32_t>(vbePitch());
    for (uint32_t i = 0; i < 640; ++i) ASSERT_EQ(vbePeek(start + i), expect[i]) << "pad " << pad << " column " << i;
    release();
  }
  Display* d = open("640 480");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->setMode(d, DISP_DITHER, 1), 0);
  ASSERT_EQ(d->setMode(d, DISP_FILTER, 0), 0);
  // The plain conversion of the dithering mode knows filter type 1 only.
  testing::internal::CaptureStderr();
  // Rows are dithered with filter type 0, but a single pixel goes through color2raw252, which
  // refuses that type: putPix must pass the failure on as 1.
  EXPECT_EQ(d->putPix(d, 0, 0, c), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "color2raw252: unknown filter type (0)!\n");
}

// A shrink of 1 halves both directions and a shrink of 2 quarters them. In the default quick mode
// a pixel shows only if its row and column fall on the coarser grid; smooth mode does not drop the
// others.
TEST_F(Vesa, ShrunkenRows) {
  Display* d = openRed("640 480");
  ASSERT_NE(d, nullptr);
  d->shrink = 1;
  d->fillRow(d, 3, 6, 4, rgba(9));   // pixels 4 and 6 of row 6: screen columns 2 and 3 of row 3
  EXPECT_EQ(screenByte(1, 476), 0);
  EXPECT_EQ(screenByte(2, 476), 9);
  EXPECT_EQ(screenByte(3, 476), 9);
  EXPECT_EQ(screenByte(4, 476), 0);
  vbeResetCounts();
  d->fillRow(d, 3, 5, 4, rgba(9));   // odd rows are not shown
  d->putPix(d, 3, 5, rgba(9));
  EXPECT_EQ(vbeCounts().writeSpans, 0u);

  ASSERT_EQ(d->setMode(d, DISP_MINIFY, 2), 0);
  d->shrink = 2;
  // Row 5 is no multiple of 4 and would vanish in quick mode. Here it lands on row 5 / 4 = 1,
  // which is screen row 478.
  d->fillRow(d, 5, 5, 2, rgba(7));   // smooth: one pixel at column 2 of row 1
  EXPECT_EQ(screenByte(2, 478), 7);
  EXPECT_EQ(screenByte(3, 478), 0);
}

// setMode returns 0 when it accepts an attribute and 1 when it refuses, and a refused value must
// leave the old one standing. Changing an attribute also has to refresh the function slots, which
// is why the pointers are checked after the calls.
TEST_F(Vesa, Attributes) {
  Display* d = open("320 200");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->setMode(d, DISP_SHRINK, 0), 1);
  EXPECT_EQ(d->setMode(d, DISP_SHRINK, 3), 1);
  EXPECT_EQ(d->shrink, 0);
  EXPECT_EQ(d->setMode(d, 9, 5), 1);
  EXPECT_EQ(d->setMode(d, -1, 0), 1);
  EXPECT_EQ(d->setMode(d, DISP_DITHER, 0), 0);
  // This attribute is accepted without an error, yet the field stays 0.
  EXPECT_EQ(d->setMode(d, DISP_ATTR3, 5), 0);
  EXPECT_EQ(d->attr3, 0);
  EXPECT_EQ(d->setMode(d, DISP_ATTR4, 9), 0);
  EXPECT_EQ(d->attr4, 9);
  // 70000 does not fit in 16 bits, so this shows that the attribute is kept whole, unlike the
  // dither flag further down.
  EXPECT_EQ(d->setMode(d, DISP_ATTR5, 70000), 0);
  EXPECT_EQ(d->attr5, 70000);
  EXPECT_EQ(d->setMode(d, DISP_ATTR6, -5), 0);
  EXPECT_EQ(d->attr6, -5);

  testing::internal::CaptureStderr();
  EXPECT_EQ(d->setMode(d, DISP_MODE, 2), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "setDisplayMode: unknown mode (2)!\n");
  EXPECT_EQ(d->dispMode, 0);

  ASSERT_EQ(d->setMode(d, DISP_FILTER, 16), 0);
  ASSERT_EQ(d->setMode(d, DISP_MODE, 1), 0);
  // Changing the display mode drops the filter type chosen before, so a caller must set the filter
  // after the mode.
  EXPECT_EQ(d->filterType, -1);
  EXPECT_EQ(d->color2raw, &index2raw);
  EXPECT_EQ(d->raw2color, &raw2index);
  EXPECT_EQ(d->fillRow, &vesaFillRow);
  EXPECT_TRUE(isUndefMth(d->rawFillRow));
  ASSERT_EQ(d->setMode(d, DISP_MODE, 0), 0);
  EXPECT_EQ(d->raw2color, &raw2col256);

  ASSERT_EQ(d->setMode(d, DISP_DITHER, 1), 0);
  EXPECT_EQ(d->fillRow, &vesaDithRow);
  EXPECT_EQ(d->color2raw, &color2raw252);
  EXPECT_EQ(d->rawFillRow, &ddFillRow);
  // 16-bit attributes keep their low 16 bits.
  ASSERT_EQ(d->setMode(d, DISP_DITHER, 65536), 0);
  // 65536 is 0x10000, whose low 16 bits are 0: dithering is switched off, not on.
  EXPECT_EQ(d->ditherFlag, 0);
  EXPECT_EQ(d->fillRow, &vesaFillRow);

  ASSERT_EQ(d->setMode(d, DISP_MINIFY, 2), 0);
  EXPECT_EQ(d->minifyPix, &sMinify);
  EXPECT_EQ(d->minifyRow, &sMinifyRow);
  ASSERT_EQ(d->setMode(d, DISP_MINIFY, 3), 0);
  EXPECT_EQ(d->minifyPix, &sMinify);
  ASSERT_EQ(d->setMode(d, DISP_MINIFY, 1), 0);
  EXPECT_EQ(d->minifyPix, &qMinify);

  // setMode refuses unknown modes, so the field is set directly to reach the error in
  // updateDispMths. It is put back afterwards so that the display is closed in a valid mode.
  d->dispMode = 5;
  testing::internal::CaptureStderr();
  EXPECT_EQ(updateDispMths(d), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "updateDispMths: display mode is undefined!\n");
  d->dispMode = 0;
}

// Releasing the display writes the screen as a PNG, and a later open without a setting takes its
// mode from the picture's size.
TEST_F(Vesa, TheScreenStaysBetweenRuns) {
  Display* d = openRed("640 480");
  ASSERT_NE(d, nullptr);
  d->fillRow(d, 100, 200, 50, rgba(123));
  release();
  const std::string bytes = readFile(screen);
  const PngHead head = pngHead(bytes);
  EXPECT_EQ(head.w, 640u);
  EXPECT_EQ(head.h, 480u);
  EXPECT_EQ(head.depth, 8);
  EXPECT_EQ(head.type, PNG_COLOR_TYPE_PALETTE);
  // The temporary file it was written into is gone.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) EXPECT_EQ(e.path(), screen);

  // The next run finds the mode, the picture and the palette where they were.
  d = open(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(vbeCurrentMode(), 0x101);
  // Device row 200 is screen row 479 - 200 = 279, and 50 pixels from column 100 end at column 149.
  EXPECT_EQ(screenByte(100, 279), 123);
  EXPECT_EQ(screenByte(149, 279), 123);
  EXPECT_EQ(screenByte(150, 279), 0);
  // 123 is held as 123 >> 2 = 30 and comes back as 30 * 4 = 120. Entry 252 is already a multiple
  // of 4 and stays as it was.
  EXPECT_EQ(d->red[123], 120);   // 6 bits in the hardware
  EXPECT_EQ(d->green[123], 0);
  EXPECT_EQ(d->red[252], 252);
}

// Neither a refused open nor a run that only reads may touch the file. Comparing all the bytes
// also catches a rewrite of the same picture, since the text chunk from writePng would be gone.
TEST_F(Vesa, AnUnchangedScreenIsNotRewritten) {
  writePng(screen, 640, 480, PNG_COLOR_TYPE_PALETTE, 8, pattern);
  const std::string before = readFile(screen);
  std::string msg;
  EXPECT_EQ(open("700 500", &msg), nullptr);
  ASSERT_NE(open(nullptr), nullptr);
  uint8_t c[4];
  disp->getPix(disp, 3, 3, c);
  release();
  EXPECT_EQ(readFile(screen), before);
}

TEST_F(Vesa, FilesThatAreNoScreenAreNeverReplaced) {
  // Whatever the screen name holds that the card did not write, the card does not start, so it
  // cannot replace it at the end: the display is refused.
  const std::string notScreen =
      "vbeOpen: screen file '" + screen + "' is not an 8-bit palette PNG of a video mode's size\n";
  const std::string target = dir.file("target");
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    std::string message;
  };
  // Each picture is wrong in as few ways as possible: the grey and the 4-bit ones have a valid
  // size, and the one cut short has a correct header, so a look at the header alone would accept
  // it. The entries that capture by reference need target, which lies beside the screen file.
  const Case cases[] = {
      {"not a picture", [](const std::string& p) { writeFile(p, "not a picture at all"); }, notScreen},
      {"empty file", [](const std::string& p) { writeFile(p, ""); }, notScreen},
      {"colour picture", [](const std::string& p) { writePng(p, 640, 480, PNG_COLOR_TYPE_RGB, 8, pattern); }, notScreen},
      {"grey picture", [](const std::string& p) { writePng(p, 320, 200, PNG_COLOR_TYPE_GRAY, 8, pattern); }, notScreen},
      {"another size", [](const std::string& p) { writePng(p, 100, 100, PNG_COLOR_TYPE_PALETTE, 8, pattern); }, notScreen},
      {"4-bit palette", [](const std::string& p) {
         writePng(p, 320, 200, PNG_COLOR_TYPE_PALETTE, 4, [](int x, int) { return static_cast<uint8_t>(x & 15); });
       }, notScreen},
      {"cut short", [](const std::string& p) {
         writePng(p, 640, 480, PNG_COLOR_TYPE_PALETTE, 8, pattern);
         const std::string whole = readFile(p);
         writeFile(p, whole.substr(0, whole.size() / 2));
       }, notScreen},
      {"link to a picture", [&](const std::string& p) {
         writePng(target, 640, 480, PNG_COLOR_TYPE_RGB, 8, pattern);
         ASSERT_EQ(symlink(target.c_str(), p.c_str()), 0);
       }, notScreen},
      {"directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
       "vbeOpen: screen file '" + screen + "' is a directory, not a regular file\n"},
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "vbeOpen: screen file '" + screen + "' is a FIFO, not a regular file\n"},
      {"character device", [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); },
       "vbeOpen: screen file '" + screen + "' is a character device, not a regular file\n"},
      {"link to nothing", [&](const std::string& p) { ASSERT_EQ(symlink(target.c_str(), p.c_str()), 0); },
       "vbeOpen: screen file '" + screen + "' is a link to nothing\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // For a link this removes the link and not what it points to, so the target needs its own
    // call. Without that, the link to nothing would find the picture left by an earlier case.
    std::filesystem::remove_all(screen);
    std::filesystem::remove_all(target);
    c.make(screen);
    const auto entries = [&] {
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().string());
      // A directory is listed in no fixed order, so the names are sorted before two listings are
      // compared.
      std::sort(names.begin(), names.end());
      return names;
    };
    const std::vector<std::string> before = entries();
    // symlink_status looks at the link itself while is_regular_file follows it. The first shows
    // whether a link was replaced by a file, the second whether there are contents to compare.
    const auto type = std::filesystem::symlink_status(screen).type();
    const bool regular = std::filesystem::is_regular_file(screen);
    // Contents are read only from regular files; reading the FIFO would wait for a writer that
    // never comes.
    const std::string bytes = regular ? readFile(screen) : "";
    std::string msg;
    // The refusal must not depend on the setting: asking for a valid mode gives the same message
    // as asking for none.
    for (const char* window : {"320 200", static_cast<const char*>(nullptr)}) {
      EXPECT_EQ(open(window, &msg), nullptr);
      EXPECT_EQ(msg, c.message);
    }
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(std::filesystem::symlink_status(screen).type(), type);
    if (regular) {
      EXPECT_EQ(readFile(screen), bytes);
    }
  }
  std::filesystem::remove_all(screen);
  std::filesystem::remove_all(target);
}

TEST_F(Vesa, ALinkToAScreenStaysALink) {
  // The screen behind the link is the one read and replaced; the link stays, and the screen
  // keeps its permissions.
  const std::string target = dir.file("real.png");
  writePng(target, 320, 200, PNG_COLOR_TYPE_PALETTE, 8, pattern);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  // The link's text is relative, so it is resolved from the link's own directory and not from the
  // one the test runs in.
  ASSERT_EQ(symlink("real.png", screen.c_str()), 0);
  Display* d = openRed(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(vbeCurrentMode(), 0x13);
  EXPECT_EQ(screenByte(5, 7), pattern(5, 7));
  d->fillRow(d, 0, 0, 10, rgba(200));
  // The test releases the display itself to see the return value. Clearing disp first keeps
  // TearDown from releasing it a second time.
  disp = nullptr;
  EXPECT_EQ(releaseDisplay(d), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(screen));
  EXPECT_EQ(std::filesystem::read_symlink(screen), "real.png");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_NE(open(nullptr), nullptr);
  EXPECT_EQ(screenByte(0, 199), 200);
  EXPECT_EQ(screenByte(5, 7), pattern(5, 7));
  release();
  // Nothing else was left in the directory.
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++n;
  // The two entries are the link and its target; a third would be a leftover temporary file.
  EXPECT_EQ(n, 2);
}

// The directory gone does not exist. Opening still works, as a missing screen file just means a
// blank screen, and the failure comes when the display is closed: it must be reported and returned
// as 1.
TEST_F(Vesa, ScreenThatCannotBeWritten) {
  const std::string lost = dir.file("gone/screen.png");
  setenv("SCREEN_KORV", lost.c_str(), 1);
  Display* d = open("320 200");
  ASSERT_NE(d, nullptr);
  disp = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(releaseDisplay(d), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vbeClose: Error writing screen file '" + lost + "'\nvbeClose: No such file or directory\n");
}

// The picture is a proper screen, but the card's shortened list lacks its mode. The card falls
// back to text mode with a message of its own, and the open then fails as it does with no screen
// at all, so two complaints are expected in this order.
TEST_F(Vesa, ScreenTheCardCannotShow) {
  writePng(screen, 1280, 1024, PNG_COLOR_TYPE_PALETTE, 8, pattern);
  VbeCard card = vbeDefaultCard();
  card.modes[5] = 0xFFFF;   // no 0x107
  vbeSetCard(card);
  std::string msg;
  EXPECT_EQ(open(nullptr, &msg), nullptr);
  EXPECT_EQ(msg, "vbeOpen: the card has no mode for the 1280 x 1024 screen of '" + screen +
                     "', it starts in text mode\ninitDisplay: VDI does not support SVGA mode (0x0003)\n" ASK_FOR_MODE);
}

}  // namespace
