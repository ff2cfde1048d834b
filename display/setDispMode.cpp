// Attribute 0: colour mode or index mode.
#include "display/Display.h"
#include "runtime/Error.h"

// Index mode also sets the filter type to FILTER_NULL, colour mode leaves it alone, and an unknown
// mode changes nothing.
int setDisplayMode(Display* d, int32_t mode) {
  if (mode == DISP_INDEX_MODE) {
    d->filterType = FILTER_NULL;
  } else if (mode != DISP_COLOR_MODE) {
    Error("setDisplayMode: unknown mode (%ld)!\n", static_cast<long>(mode));
    return 1;
  }
  d->dispMode = static_cast<int16_t>(mode);
  return 0;
}
