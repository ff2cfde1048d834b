// Lines by Bresenham's algorithm, one putPix per point, always drawn towards growing x or y.
#include "display/diInitMths.h"

#include <cstdlib>

int diFillLine(Display* d, const DispLine* line, const uint8_t* colour) {
  // Worked in 32 bits, so lines longer than half the 16-bit range still come out straight.
  const int dx = line->x1 - line->x0;
  const int dy = line->y1 - line->y0;
  const int ax = abs(dx);
  const int ay = abs(dy);
  const int step = ((dx >= 0) == (dy >= 0)) ? 1 : -1;
  if (ax >= ay) {
    int x = dx < 0 ? line->x1 : line->x0;
    int y = dx < 0 ? line->y1 : line->y0;
    int e = 2 * ay - ax;
    for (int i = 0; i <= ax; ++i) {
      d->putPix(d, static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
      ++x;
      if (e <= 0) {
        e += 2 * ay;
      } else {
        e += 2 * ay - 2 * ax;
        y += step;
      }
    }
  } else {
    int x = dy < 0 ? line->x1 : line->x0;
    int y = dy < 0 ? line->y1 : line->y0;
    int e = 2 * ax - ay;
    for (int i = 0; i <= ay; ++i) {
      d->putPix(d, static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
      ++y;
      if (e <= 0) {
        e += 2 * ax;
      } else {
        e += 2 * ax - 2 * ay;
        x += step;
      }
    }
  }
  return 0;
}
