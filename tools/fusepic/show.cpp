// Display output of fusepic -s: the picture window set up on the VESA screen, every output
// scanline drawn into it just before it is written, and the display let go at the end or on
// any way out of the run. The video mode is never reset, so the picture stays on the screen.
#include "tools/fusepic/show.h"

#include <algorithm>

#include "display/displayLib.h"
#include "runtime/runtimeLib.h"

namespace {

// The open display, one reference held here, where the exit hook finds it.
Display* disp = nullptr;

// Lets go of the display, once; 1 when its screen could not be kept.
int releaseDisp() {
  Display* d = disp;
  disp = nullptr;
  return releaseDisplay(d);
}

// The exit hook, so a run that ends early still leaves on the screen what it drew. The run
// has failed already: a screen that cannot be written adds its message, not another code.
void releaseDispAtExit() { releaseDisp(); }

// The sink openShow hands out: draws output scanline number line (0 is the bottom one) on the
// display ctx.
void showScanline(void* ctx, int line, std::span<const sbrun> runs) {
  Display* d = static_cast<Display*>(ctx);
  if (line < 0 || line >= d->window.yres) return;
  // At most the window's width of the image, from its left column; the run reaching past the
  // window's right edge is cut at its last column.
  const int width = d->window.xres;
  int x = 0;
  for (size_t i = 0; i < runs.size() && x < width; ++i) {
    const int count = std::min<int>(runs[i].count, width - x);
    d->fillRow(d, static_cast<int16_t>(x), static_cast<int16_t>(line), static_cast<int16_t>(count), &runs[i].r);
    x += runs[i].count;
  }
}

}  // namespace

LineSink openShow(const ShowOpts* opts, int16_t xRes, int16_t yRes) {
  disp = takeObj(newDisplay());
  if (!disp) {
    Error("fusepic: Error opening display\n");
    ourExit(EXIT_DISPLAY);
  }
  addExitHook(releaseDispAtExit);

  DispParams prm{};
  if (!opts->noParams) getDispParams(disp, &prm);

  disp->setMode(disp, DISP_MODE, DISP_COLOR_MODE);
  // The dither flag goes first: the filter type loads the palette that goes with it.
  if (opts->dither || (!opts->noParams && prm.ditherflag == 1)) disp->setMode(disp, DISP_DITHER, 1);
  // Always the plain cube: the parameter file's filter is meant for other display uses.
  disp->setMode(disp, DISP_FILTER, FILTER_NHNV);
  if (opts->hasShrink) disp->shrink = opts->shrink;
  // The VESA device shrinks in its own row methods and refuses the command; it is given for
  // devices that need to be told.
  disp->setMode(disp, DISP_SHRINK, disp->shrink);

  DispArea& win = disp->window;
  if (opts->hasRes) {
    win.xres = opts->xRes;
    win.yres = opts->yRes;
  } else {
    // A window smaller than the image would cut it: without a size asked for, the whole image
    // is shown, as far as the screen reaches.
    win.xres = std::max(win.xres, xRes);
    win.yres = std::max(win.yres, yRes);
  }
  if (opts->hasOff) {
    win.xoff = opts->xOff;
    win.yoff = opts->yOff;
  }

  disp->viewportOk = static_cast<int16_t>(clipScreen(&disp->screen, &win, &disp->viewport));
  if (!disp->viewportOk) {
    Error("fusepic: WARNING Specified window off screen\n");
    return {};
  }
  return {showScanline, disp};
}

int closeShow() {
  if (!disp) return 0;
  removeExitHook(releaseDispAtExit);
  return releaseDisp();
}
