// Attribute 0: colour mode or index mode.
#include "display/Display.h"
#include "runtime/Error.h"

int setDisplayMode(Display* d, int32_t mode) {
  if (mode == 1) {
    d->filterType = -1;
  } else if (mode != 0) {
    Error("setDisplayMode: unknown mode (%ld)!\n", static_cast<long>(mode));
    return 1;
  }
  d->dispMode = static_cast<int16_t>(mode);
  return 0;
}
