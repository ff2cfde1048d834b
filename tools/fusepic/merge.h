// Laying one image over another, run list against run list.
#pragma once

#include <cstdint>
#include <span>

#include "image/Image.h"

// The colour of background run b seen through foreground colour f (premultiplied by its
// alpha A): A 0 leaves b as it is, A 255 gives f opaque; otherwise each channel, alpha
// included, is f + ((b * (255 - A)) >> 8), held at 255. Only the colour of *o is set.
//
// The general rule already gives f opaque for A 255 (b's share is 0, and f's alpha is 255),
// so only A 0 needs a case of its own; it is taken as a select, not a branch, because in a
// detailed foreground the alpha changes from run to run without a pattern.
inline void blendOver(sbrun* o, const sbrun& b, const sbrun& f) {
  const unsigned A = f.a, k = 255 - A;
  const unsigned keep = A == 0;   // 1: b unchanged
  auto ch = [&](unsigned fc, unsigned bc) {
    unsigned c = fc + ((bc * k) >> 8);
    c = c > 255 ? 255 : c;
    return static_cast<uint8_t>(keep ? bc : c);
  };
  o->r = ch(f.r, b.r);
  o->g = ch(f.g, b.g);
  o->b = ch(f.b, b.b);
  o->a = ch(f.a, b.a);
}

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
