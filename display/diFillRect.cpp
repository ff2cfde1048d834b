// Rectangles as rows, and clearing the display as one rectangle.
#include "display/diInitMths.h"

int diFillRect(Display* d, const DispRect* rect, const uint8_t* colour) {
  const int16_t count = static_cast<int16_t>(rect->right - rect->left + 1);
  for (int row = rect->top; row >= rect->bottom; --row)
    d->fillRow(d, rect->left, static_cast<int16_t>(row), count, colour);
  return 0;
}

int diClearDisp(Display* d) {
  // In window coordinates and one row and column larger than the screen: fillRow clips it.
  static const uint8_t black[DISP_COLOR_BYTES] = {0, 0, 0, 0};
  const DispRect all = {d->screen.yres, 0, 0, d->screen.xres};
  return d->fillRect(d, &all, black);
}
