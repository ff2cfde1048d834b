// Laying one image over another, run list against run list.
#pragma once

#include <cstdint>
#include <span>

#include "image/Image.h"
#include "tools/fusepic/blend.h"

// Composes one scanline. bRuns (covering bgXRes pixels) is the background line, fRuns (covering
// fgXRes pixels) the foreground line whose left column lies over background column dX. Writes
// the result, bgXRes pixels, to the front of oRuns, which has room for bgXRes records, and
// returns the number of records. Runs of both inputs are shortened in place as they are used.
// Runs of no pixels are dropped, so the output never holds more records than pixels.
int composeRuns(std::span<sbrun> bRuns, std::span<sbrun> fRuns, std::span<sbrun> oRuns, int dX,
                int fgXRes, int bgXRes);

// Where the merge hands each output line just before it writes it: put (ctx, line, runs), with
// the line's number (0 is the bottom line) and its runs, which stay valid only for the call.
// A sink without put takes nothing.
struct LineSink {
  void (*put)(void* ctx, int line, std::span<const sbrun> runs) = nullptr;
  void* ctx = nullptr;
};

// The whole merge: reads the background and the foreground line by line, composes where they
// meet and writes every line of the output (the background's size), each one handed to sink
// first. dY is the number of background lines above the foreground's top line (negative:
// foreground lines above the background, which are read and dropped). The images are open and
// prepared and overlap; a failing read or write ends the run (13 or 14) with the line's message.
void mergeImages(Image* bg, Image* fg, Image* out, int16_t dX, int16_t dY, LineSink sink);
