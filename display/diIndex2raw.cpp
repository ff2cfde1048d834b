// Index mode: the values handed to the display are palette indices, not colours.
#include <cstring>

#include "display/colorMap.h"

int index2raw(Display*, const uint8_t* indices, uint8_t* raw, int16_t count, int16_t, int16_t) {
  for (int i = 0; i < count; ++i, indices += DISP_COLOR_BYTES) {
    uint16_t index;
    memcpy(&index, indices, sizeof index);
    raw[i] = static_cast<uint8_t>(index & 0xFF);
  }
  return 0;
}

int raw2index(Display*, const uint8_t* raw, uint8_t* indices, int16_t count) {
  for (int i = 0; i < count; ++i, indices += DISP_COLOR_BYTES) {
    const uint16_t index = raw[i];
    memcpy(indices, &index, sizeof index);
    indices[2] = 0;
    indices[3] = 0;
  }
  return 0;
}
