// Colours to palette bytes without dithering: the 3-3-2 cube, or one channel on a ramp.
#include "display/colorMap.h"
#include "display/colorRaw.h"
#include "runtime/Error.h"

int color2raw256(Display* d, const uint8_t* colours, uint8_t* raw, int16_t count, int16_t, int16_t) {
  const int type = d->filterType;
  if (!isRawFilter(type)) {
    Error("color2raw256: unknown filter type (%d)!\n", type);
    return 1;
  }
  for (int i = 0; i < count; ++i, colours += DISP_COLOR_BYTES) raw[i] = rawOf(type, colours);
  return 0;
}
