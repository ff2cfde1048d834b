// The device-independent drawing layer: the stand-in for methods a device does not provide, the
// generic methods built from a few device methods, shrinking, and placing a window on the screen.
#pragma once

#include <cstdint>

#include "display/Display.h"

// "VDI: method is undefined!\n" and exit 62.
[[noreturn]] void diUndefined();

// The undefined method of one slot type: every slot without an implementation holds one.
template <class... A> int undefMthOf(Display*, A...) { diUndefined(); }

// undefMth converts to the undefined method of any slot: d->putPix = undefMth;
struct UndefMth {
  template <class... A> using Slot = int (*)(Display*, A...);
  template <class... A> operator Slot<A...>() const { return &undefMthOf<A...>; }
};
inline constexpr UndefMth undefMth{};

// Whether a slot holds the undefined method.
template <class... A> bool isUndefMth(int (*slot)(Display*, A...)) { return slot == &undefMthOf<A...>; }

// Fills all 21 slots with the generic defaults: fillRow, fillLine, fillRect, clearDisp, putRow,
// getRow and rmwPix; every other slot undefined.
void diInitMths(Display* d);

// putPix for each pixel of the row; returns count.
int diFillRow(Display* d, int16_t x, int16_t y, int16_t count, const uint8_t* colour);
// putPix of colour i at x + i; returns count.
int diPutRow(Display* d, int16_t x, int16_t y, int16_t count, const uint8_t* colours);
// getPix of x + i into colour i; returns count.
int diGetRow(Display* d, int16_t x, int16_t y, int16_t count, uint8_t* colours);
// Blends colour over the pixel by coverage (0 old pixel .. 256 colour): (new c + old (256 - c)) >> 8
// per byte. Returns 0.
int diRmwPix(Display* d, int16_t x, int16_t y, int16_t coverage, const uint8_t* colour);
// fillRow for each row from top down to bottom. Returns 0.
int diFillRect(Display* d, const DispRect* rect, const uint8_t* colour);
// Bresenham's line through putPix, both end points included. Returns 0.
int diFillLine(Display* d, const DispLine* line, const uint8_t* colour);
// fillRect of colour 0 over the screen's size in window coordinates, one row and one column
// more than the screen; fillRow clips it. Returns 0.
int diClearDisp(Display* d);

// Shrinking by 2^shrink: image pixel (x, y) is shown at (x >> s, y >> s). These adjust a run's
// x, y and count before the window transform and return 1 when something is left to draw.
// Quick: only rows and columns at multiples of 2^s are shown.
int qMinify(Display* d, int16_t* x, int16_t* y, int16_t* count, const uint8_t* colour);
// Smooth: every row is shown, and every run leaves at least one pixel.
int sMinify(Display* d, int16_t* x, int16_t* y, int16_t* count, const uint8_t* colour);
// The same for rows of colours, compacting the array in place to the pixels shown. A smooth
// piece without a pixel at a multiple of 2^s is shown in its last pixel's colour, the one
// nearest to where it is drawn.
int qMinifyRow(Display* d, int16_t* x, int16_t* y, int16_t* count, uint8_t* colours);
int sMinifyRow(Display* d, int16_t* x, int16_t* y, int16_t* count, uint8_t* colours);

// Places window B on screen A: completes both rectangles' last row and column and sets viewport V
// to the part of the window on the screen. Returns 1 when they overlap, 0 when not. A size of 0
// or less in either ends the run with the "display specification" messages and exit 91.
int clipScreen(DispArea* a, DispArea* b, DispArea* v);
