// Placing a picture window on the screen: the part of it that is visible.
#include <algorithm>

#include "display/diInitMths.h"
#include "runtime/Error.h"

int clipScreen(DispArea* a, DispArea* b, DispArea* v) {
  if (a->xres <= 0 || a->yres <= 0 || a->xsize <= 0.0f || a->ysize <= 0.0f || b->xres <= 0 ||
      b->yres <= 0 || b->xsize <= 0.0f || b->ysize <= 0.0f) {
    Error("clipScreen: Negative values in display specification\n"
          "A (%d %d) (%f %f)\n"
          "B (%d %d) (%f %f)\n",
          a->xres, a->yres, static_cast<double>(a->xsize), static_cast<double>(a->ysize), b->xres,
          b->yres, static_cast<double>(b->xsize), static_cast<double>(b->ysize));
    ourExit(EXIT_GEOMETRY);
  }
  // The edges are worked out in 32 bits: a window far off the screen must not wrap onto it.
  const int ax1 = a->xoff + a->xres - 1;
  const int ay1 = a->yoff + a->yres - 1;
  const int bx1 = b->xoff + b->xres - 1;
  const int by1 = b->yoff + b->yres - 1;
  a->x1 = static_cast<int16_t>(ax1);
  a->y1 = static_cast<int16_t>(ay1);
  b->x1 = static_cast<int16_t>(bx1);
  b->y1 = static_cast<int16_t>(by1);
  const int left = std::max<int>(a->xoff, a->xoff + b->xoff);
  const int lower = std::max<int>(a->yoff, a->yoff + b->yoff);
  const int right = std::min(ax1, a->xoff + bx1);
  const int upper = std::min(ay1, a->yoff + by1);
  if (right < left || upper < lower) return 0;
  v->xoff = static_cast<int16_t>(left);
  v->yoff = static_cast<int16_t>(lower);
  v->x1 = static_cast<int16_t>(right);
  v->y1 = static_cast<int16_t>(upper);
  v->xres = static_cast<int16_t>(right - left + 1);
  v->yres = static_cast<int16_t>(upper - lower + 1);
  v->xsize = 0.0f;
  v->ysize = 0.0f;
  return 1;
}
