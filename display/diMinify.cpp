// Shrinking by a power of two: the adjustments of a run's position and length, quick and smooth.
#include <cstring>

#include "display/diInitMths.h"

namespace {

// Adjusts x, y and count for shrink factor s; first is set to the index, in the run as given, of
// its first pixel at a multiple of 2^s. Returns 1 when something is to be drawn.
int minify(int s, bool smooth, int16_t* x, int16_t* y, int16_t* count, int* first) {
  *first = 0;
  if (s <= 0) return 1;
  if (*count <= 0) return 0;  // an empty run draws nothing, in either mode
  // Every 16-bit coordinate shifted by 16 or more gives the same as by 16.
  if (s > 16) s = 16;
  const int unit = 1 << s;
  const int yy = *y;
  if (!smooth && (yy & (unit - 1)) != 0) return 0;
  *y = static_cast<int16_t>(yy >> s);
  const int xx = *x;
  const int q = xx >> s;
  const int r = xx - (q << s);
  const int n = *count;
  int shown;
  if (r == 0) {
    *x = static_cast<int16_t>(q);
    shown = ((n - 1) >> s) + 1;
  } else {
    *x = static_cast<int16_t>(q + 1);
    shown = (n + r - 1) >> s;
    *first = unit - r;
  }
  if (shown == 0 && smooth) shown = 1;
  *count = static_cast<int16_t>(shown);
  return shown > 0 ? 1 : 0;
}

// Moves the colours of the shown pixels to the front of the array.
void compact(uint8_t* colours, int16_t given, int first, int s, int16_t shown) {
  if (s <= 0) return;
  if (s > 16) s = 16;
  if (first >= given) {
    // A smooth piece with no pixel at a multiple of 2^s: its last pixel is the nearest to the
    // multiple where it is drawn.
    memmove(colours, colours + (given - 1) * DISP_COLOR_BYTES, DISP_COLOR_BYTES);
    return;
  }
  const int unit = 1 << s;
  for (int j = 0; j < shown; ++j) {
    const int from = first + j * unit;
    if (from != j) memmove(colours + j * DISP_COLOR_BYTES, colours + from * DISP_COLOR_BYTES, DISP_COLOR_BYTES);
  }
}

int minifyRow(Display* d, bool smooth, int16_t* x, int16_t* y, int16_t* count, uint8_t* colours) {
  const int16_t given = *count;
  int first;
  if (!minify(d->shrink, smooth, x, y, count, &first)) return 0;
  compact(colours, given, first, d->shrink, *count);
  return 1;
}

}  // namespace

int qMinify(Display* d, int16_t* x, int16_t* y, int16_t* count, const uint8_t*) {
  int first;
  return minify(d->shrink, false, x, y, count, &first);
}

int sMinify(Display* d, int16_t* x, int16_t* y, int16_t* count, const uint8_t*) {
  int first;
  return minify(d->shrink, true, x, y, count, &first);
}

int qMinifyRow(Display* d, int16_t* x, int16_t* y, int16_t* count, uint8_t* colours) {
  return minifyRow(d, false, x, y, count, colours);
}

int sMinifyRow(Display* d, int16_t* x, int16_t* y, int16_t* count, uint8_t* colours) {
  return minifyRow(d, true, x, y, count, colours);
}
