// Rows built from single pixels, for devices that only draw and read pixels.
#include "display/diInitMths.h"

// Each row function walks count pixels from x towards larger x through the display's putPix or
// getPix slot; it returns count whatever those calls return, and a count of zero or less touches
// no pixel.
int diFillRow(Display* d, int16_t x, int16_t y, int16_t count, const uint8_t* colour) {
  for (int i = 0; i < count; ++i) d->putPix(d, static_cast<int16_t>(x + i), y, colour);
  return count;
}

int diPutRow(Display* d, int16_t x, int16_t y, int16_t count, const uint8_t* colours) {
  for (int i = 0; i < count; ++i)
    d->putPix(d, static_cast<int16_t>(x + i), y, colours + i * DISP_COLOR_BYTES);
  return count;
}

int diGetRow(Display* d, int16_t x, int16_t y, int16_t count, uint8_t* colours) {
  for (int i = 0; i < count; ++i)
    d->getPix(d, static_cast<int16_t>(x + i), y, colours + i * DISP_COLOR_BYTES);
  return count;
}
