// A pixel blended over what is on the screen: read, mix by coverage, write.
#include "display/diInitMths.h"

int diRmwPix(Display* d, int16_t x, int16_t y, int16_t coverage, const uint8_t* colour) {
  uint8_t pix[DISP_COLOR_BYTES];
  d->getPix(d, x, y, pix);
  const int c = coverage;
  for (int i = 0; i < DISP_COLOR_BYTES; ++i)
    pix[i] = static_cast<uint8_t>((colour[i] * c + pix[i] * (256 - c)) >> 8);
  d->putPix(d, x, y, pix);
  return 0;
}
