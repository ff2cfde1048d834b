// Display output of fusepic -s. This build has no display device: opening one always fails,
// so a run with -s ends as it does on a machine without a usable screen.
#include "tools/fusepic/show.h"

#include "runtime/runtime.h"

void openShow(const ShowOpts* /*opts*/, int16_t /*xRes*/, int16_t /*yRes*/) {
  Error("fusepic: Error opening display\n");
  ourExit(EXIT_DISPLAY);
}

void showScanline(int /*line*/, const sbrun* /*runs*/, int /*n*/) {}

void closeShow() {}
