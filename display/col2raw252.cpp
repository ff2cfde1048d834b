// Colours to bytes of the 252 palette without the dither: each component at the first level
// above it (a component on a level goes one level up), 0 at 0 and the top value at the top.
#include "display/colorMap.h"
#include "display/colorTables.h"
#include "runtime/Error.h"

int color2raw252(Display* d, const uint8_t* colours, uint8_t* raw, int16_t count, int16_t, int16_t) {
  using namespace colorTables;
  if (d->filterType != FILTER_AHNV) {
    Error("color2raw252: unknown filter type (%d)!\n", static_cast<int>(d->filterType));
    return 1;
  }
  for (int i = 0; i < count; ++i, colours += DISP_COLOR_BYTES)
    raw[i] = static_cast<uint8_t>(42 * C6[colours[2]] + 6 * C7[colours[1]] + C6[colours[0]]);
  return 0;
}
