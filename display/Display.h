// The display record: screen geometry, a picture window, the palette, the drawing attributes and
// the table of drawing methods; and the VESA SVGA device that fills it.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

// A rectangle of the screen: the whole screen, the picture window or the visible viewport.
struct DispArea {
  int16_t xres;   // width in pixels
  int16_t yres;   // height in pixels
  int16_t xoff;   // left edge
  int16_t yoff;   // lower edge
  int16_t x1;     // last column (xoff + xres - 1)
  int16_t y1;     // last row (yoff + yres - 1)
  float xsize;    // physical width
  float ysize;    // physical height
};

// The rectangle of fillRect; all four bounds belong to it, y grows upwards.
struct DispRect {
  int16_t top;
  int16_t bottom;
  int16_t left;
  int16_t right;
};

// The line of fillLine; both end points belong to it.
struct DispLine {
  int16_t x0;
  int16_t y0;
  int16_t x1;
  int16_t y1;
};

// A colour handed to or taken from the drawing methods is 4 bytes: r, g, b, a in colour mode; in
// index mode the first two bytes hold the palette index as a 16-bit number (host order) and the
// other two are 0. Arrays of colours are arrays of these 4-byte units in both modes.
enum { DISP_COLOR_BYTES = 4 };

// Display attributes set through the setMode method.
enum DispAttr {
  DISP_MODE = 0,        // 0 colour mode, 1 index mode
  DISP_FILTER = 1,      // colour filter code
  DISP_DITHER = 2,      // 1 = dither
  DISP_ATTR3 = 3,       // kept at 0
  DISP_ATTR4 = 4,       // stored for the caller
  DISP_ATTR5 = 5,       // stored for the caller (32 bits)
  DISP_ATTR6 = 6,       // stored for the caller (32 bits)
  DISP_SHRINK = 7,      // shrink command: not supported by the VESA device
  DISP_MINIFY = 8       // 1 quick, 2 smooth shrinking
};

// Values of the display mode (DISP_MODE).
enum DispModeValue {
  DISP_COLOR_MODE = 0,  // colours are rgba8 and reduced by the filter type
  DISP_INDEX_MODE = 1   // colours are palette indices
};

// Filter type codes (DISP_FILTER), the way colours are reduced to palette bytes.
enum DispFilter {
  FILTER_NULL = -1,    // none set
  FILTER_NHNV = 0,     // 3-3-2 cube; 252-level dither
  FILTER_AHNV = 1,     // 3-3-2 cube after lifting dark components; 252-level dither
  FILTER_AHSV = 2,     // not shown by this display
  FILTER_CODE3 = 3,    // named by their number in display.par; not shown by this display
  FILTER_CODE4 = 4,
  FILTER_RED = 16,     // red ramp, red channel
  FILTER_GREEN = 17,   // green ramp, green channel
  FILTER_BLUE = 18,    // blue ramp, blue channel
  FILTER_GREY_R = 32,  // grey ramp, red channel
  FILTER_GREY_G = 33,  // grey ramp, green channel
  FILTER_GREY_B = 34,  // grey ramp, blue channel
  FILTER_GREY_A = 35,  // grey ramp, alpha channel
  FILTER_LUMA = 48     // grey ramp, luminance (5 r + 9 g + 2 b) >> 4
};

// Values of the minify mode (DISP_MINIFY): how a shrunken image picks its pixels.
enum DispMinify {
  DISP_QUICK_MINIFY = 1,  // one pixel of each block, rows at multiples only
  DISP_SMOOTH_MINIFY = 2  // every row, and every run keeps a pixel
};

struct Display;

// The method slots. Every method takes the display first; colours are DISP_COLOR_BYTES units.
using DispSetModeMth = int (*)(Display* d, int16_t attr, int32_t value);
using DispReservedMth = int (*)(Display* d);
using DispRawFillRowMth = int (*)(Display* d, const uint8_t* colour, uint8_t* raw, int16_t count,
                                  int16_t x, int16_t y);
using DispColor2RawMth = int (*)(Display* d, const uint8_t* colours, uint8_t* raw, int16_t count,
                                 int16_t x, int16_t y);
using DispRaw2ColorMth = int (*)(Display* d, const uint8_t* raw, uint8_t* colours, int16_t count);
using DispFillRowMth = int (*)(Display* d, int16_t x, int16_t y, int16_t count, const uint8_t* colour);
using DispFillLineMth = int (*)(Display* d, const DispLine* line, const uint8_t* colour);
using DispFillRectMth = int (*)(Display* d, const DispRect* rect, const uint8_t* colour);
using DispClearMth = int (*)(Display* d);
using DispPutPixMth = int (*)(Display* d, int16_t x, int16_t y, const uint8_t* colour);
using DispPutRowMth = int (*)(Display* d, int16_t x, int16_t y, int16_t count, const uint8_t* colours);
using DispGetPixMth = int (*)(Display* d, int16_t x, int16_t y, uint8_t* colour);
using DispGetRowMth = int (*)(Display* d, int16_t x, int16_t y, int16_t count, uint8_t* colours);
using DispRmwPixMth = int (*)(Display* d, int16_t x, int16_t y, int16_t coverage, const uint8_t* colour);
using DispMinifyPixMth = int (*)(Display* d, int16_t* x, int16_t* y, int16_t* count, const uint8_t* colour);
using DispMinifyRowMth = int (*)(Display* d, int16_t* x, int16_t* y, int16_t* count, uint8_t* colours);

struct Display : Object {
  DispArea screen;        // the whole screen: the video mode's resolution, offsets 0
  DispArea window;        // the picture window; offsets from the screen's lower-left corner
  DispArea viewport;      // the window clipped to the screen (clipScreen)
  int16_t viewportOk;     // 1 when some of the window is on the screen
  int16_t topRow;         // screen yres - 1
  const char* name;       // "VESA SVGA"
  int16_t cmapSize;       // 256
  uint8_t* red;           // the palette loaded in the hardware, 8 bits per component
  uint8_t* green;
  uint8_t* blue;
  int16_t dispMode;       // attribute 0: 0 colour mode, 1 index mode; -1 until set
  int16_t filterType;     // attribute 1: colour filter code; -1 until set
  int16_t ditherFlag;     // attribute 2: 1 = dither; -1 until set
  int16_t minifyMode;     // attribute 8: 1 quick, 2 smooth shrinking
  int16_t attr3;          // attribute 3: kept at 0
  int16_t attr4;          // attribute 4: the caller's; -1 until set
  int32_t attr5;          // attribute 5: the caller's; 0 until set
  int32_t attr6;          // attribute 6: the caller's; 0 until set
  int16_t shrink;         // shrink factor s: shown reduced by 2^s (0 to 13)

  // The method table, slots 0 to 20 in order.
  DispSetModeMth setMode;         // 0
  DispReservedMth reserved1;      // 1
  DispRawFillRowMth rawFillRow;   // 2
  DispColor2RawMth color2raw;     // 3
  DispRaw2ColorMth raw2color;     // 4
  DispFillRowMth fillRow;         // 5
  DispReservedMth reserved6;      // 6
  DispFillLineMth fillLine;       // 7
  DispFillRectMth fillRect;       // 8
  DispClearMth clearDisp;         // 9
  DispPutPixMth putPix;           // 10
  DispPutRowMth putRow;           // 11
  DispReservedMth reserved12;     // 12
  DispReservedMth reserved13;     // 13
  DispGetPixMth getPix;           // 14
  DispGetRowMth getRow;           // 15
  DispReservedMth reserved16;     // 16
  DispReservedMth reserved17;     // 17
  DispRmwPixMth rmwPix;           // 18
  DispMinifyPixMth minifyPix;     // 19
  DispMinifyRowMth minifyRow;     // 20

  uint8_t* dacBuf;        // palette transfer buffer: 256 x 3 six-bit components
};

// Opens the VESA SVGA display: powers the (emulated) card on from its screen file, brings it into
// the video mode that WINDOW_KORV asks for (or keeps the current one), and fills the record and its
// method table. The palette is untouched and the filter type -1 until the caller sets attribute 1.
// Returns the display with no holder yet (take a reference), or null after a message; a screen
// file that is no screen (vbeOpen) is such a failure.
// The display is released with releaseDisplay (or dropObj, which does not tell whether the
// screen was kept); releasing it leaves the picture on the screen.
Display* newDisplay();

// The free method: frees the record's tables and powers the card off, which keeps its screen.
void freeDisplay(Object* obj);

// Drops a reference to the display, freeing it at the last one. 1 when that powered the card
// off and its screen file could not be written (after vbeClose's message), else 0.
int releaseDisplay(Display* d);

// The display's name, or "VESA SVGA" for null.
const char* getDispName(const Display* d);

// Chooses the video mode from WINDOW_KORV ("width height"; unset keeps the current mode) and
// calls initDisplay. 0 on success, 1 after a message; where a usable WINDOW_KORV would have
// done, a second line names the setting and the modes it takes.
int attachDisplay(Display* d);

// Brings the hardware into mode (-1: the current mode), sets the screen and window resolution
// and learns the mode's memory windows. 0 on success, 1 after a message.
int initDisplay(Display* d, int mode);

// The device's setMode method: changes one attribute (DispAttr). 0 on success or when the value is
// already the attribute's; 1 for an unsupported attribute or a failure.
int setMode(Display* d, int16_t attr, int32_t value);

// Attribute 0: 0 colour mode, 1 index mode (filter type -1). 1 after a message for other values.
int setDisplayMode(Display* d, int32_t mode);

// Reselects the mode-dependent methods after an attribute change. 1 after a message when the
// display mode is undefined.
int updateDispMths(Display* d);
