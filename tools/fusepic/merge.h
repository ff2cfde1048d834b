// Laying one image over another, run list against run list.
#pragma once

#include <cstdint>

#include "image/Image.h"

// The colour of background run b seen through foreground colour f (premultiplied by its
// alpha A): A 0 leaves b as it is, A 255 gives f opaque; otherwise each channel, alpha
// included, is f + ((b * (255 - A)) >> 8), held at 255. Only the colour of *o is set.
inline void blendOver(sbrun* o, const sbrun& b, const sbrun& f) {
  const unsigned A = f.a;
  if (A == 0) {
    o->r = b.r, o->g = b.g, o->b = b.b, o->a = b.a;
  } else if (A == 255) {
    o->r = f.r, o->g = f.g, o->b = f.b, o->a = 255;
  } else {
    const unsigned k = 255 - A;
    unsigned c;
    c = f.r + ((b.r * k) >> 8), o->r = static_cast<uint8_t>(c > 255 ? 255 : c);
    c = f.g + ((b.g * k) >> 8), o->g = static_cast<uint8_t>(c > 255 ? 255 : c);
    c = f.b + ((b.b * k) >> 8), o->b = static_cast<uint8_t>(c > 255 ? 255 : c);
    c = f.a + ((b.a * k) >> 8), o->a = static_cast<uint8_t>(c > 255 ? 255 : c);
  }
}

// Composes one scanline. bRuns (nb records covering bgXRes pixels) is the background line,
// fRuns (nf records covering fgXRes pixels) the foreground line whose left column lies over
// background column dX. Writes the result, bgXRes pixels in at most bgXRes records, to oRuns
// and returns the number of records. Runs of both inputs are shortened in place as they are
// used. Runs of no pixels are dropped, so the output never holds more records than pixels.
int composeRuns(sbrun* bRuns, int nb, sbrun* fRuns, int nf, sbrun* oRuns, int dX, int fgXRes,
                int bgXRes);

// The whole merge: reads the background and the foreground line by line, composes where they
// meet and writes every line of the output (the background's size). dY is the number of
// background lines above the foreground's top line (negative: foreground lines above the
// background, which are read and dropped). The images are open and prepared and overlap; a
// failing read or write ends the run (13 or 14) with the line's message.
void mergeImages(Image* bg, Image* fg, Image* out, int16_t dX, int16_t dY);
