// Showing the merged image on the screen while it is made (fusepic -s).
#pragma once

#include <cstdint>

#include "image/Image.h"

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

// Opens the display for an output of xRes x yRes pixels; a display that cannot be opened ends
// the run with "fusepic: Error opening display\n" (92).
void openShow(const ShowOpts* opts, int16_t xRes, int16_t yRes);

// Draws output scanline number line, given as n runs, when the display is on.
void showScanline(int line, const sbrun* runs, int n);

// Frees the display, if one is open. The picture stays on the screen.
void closeShow();
