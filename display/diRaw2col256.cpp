// Palette bytes back to colours through the palette now loaded; alpha is always 0.
#include "display/colorMap.h"

int raw2col256(Display* d, const uint8_t* raw, uint8_t* colours, int16_t count) {
  for (int i = 0; i < count; ++i, colours += DISP_COLOR_BYTES) {
    const uint8_t b = raw[i];
    colours[0] = d->red[b];
    colours[1] = d->green[b];
    colours[2] = d->blue[b];
    colours[3] = 0;
  }
  return 0;
}
