// Showing the merged image on the screen while it is made (fusepic -s).
#pragma once

#include <cstdint>

#include "image/Image.h"
#include "tools/fusepic/merge.h"

// What the command line asks of the display.
struct ShowOpts {
  int16_t on;          // -s: show the output
  int16_t dither;      // -d: dither
  int16_t noParams;    // -D: do not read the display parameter file
  int16_t hasShrink;   // -k given
  int16_t shrink;      // -k value, held to 0..13
  int16_t hasRes;      // -r given
  int16_t xRes, yRes;  // -r values: window size
  int16_t hasOff;      // -o given
  int16_t xOff, yOff;  // -o values: window offset
};

// The -k value as the display takes it: below 0 is 0, above 13 is 13.
inline int16_t clampShrink(int k) { return static_cast<int16_t>(k < 0 ? 0 : (k > 13 ? 13 : k)); }

// Opens the display for an output of xRes x yRes pixels and places the picture window: the
// display parameter file (unless -D), colour mode, dithering (-d or the file's ditherflag), the
// 3-3-2 colour cube, the shrink factor (-k over the file's), then the window size (-r; without
// it the window is at least the image's size) and offset (-o), clipped to the screen. From here
// on every way out of the run through ourExit releases the display, so the screen file is kept.
// A display that cannot be opened ends the run with "fusepic: Error opening display\n" (92); a
// window of no size ends it with clipScreen's messages (91); a window off the screen is warned
// about, and nothing is drawn.
//
// Returns the sink that draws each output scanline it is given into the window: only scanlines
// below the window's height, and of them the columns left of its width. After the warning the
// sink takes nothing.
LineSink openShow(const ShowOpts* opts, int16_t xRes, int16_t yRes);

// Frees the display, if one is open. The picture stays on the screen. 1 when the screen file
// could not be written: the run has failed.
int closeShow();
