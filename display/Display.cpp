// Opening and releasing the VESA SVGA display.
#include "display/Display.h"

#include <initializer_list>

#include "display/colorMap.h"
#include "display/diInitMths.h"
#include "display/vbe.h"
#include "display/vesa.h"
#include "runtime/getBytes.h"

namespace {

void freeTables(Display* d) {
  freeBytes(d->dacBuf);
  freeBytes(d->red);
  freeBytes(d->green);
  freeBytes(d->blue);
}

// Frees the display; 1 when the card was switched off and its screen could not be written.
int closeDisplay(Display* d) {
  freeTables(d);
  // The video mode stays: what is on the screen stays there.
  const int rc = vbeClose();
  freeObject(d);
  return rc;
}

}  // namespace

Display* newDisplay() {
  Display* d = static_cast<Display*>(newObject(sizeof(Display)));
  *d = Display{};
  d->freeMth = freeDisplay;
  d->dacBuf = static_cast<uint8_t*>(getLBytes(768));
  d->cmapSize = 256;
  d->red = static_cast<uint8_t*>(getBytes(256));
  d->green = static_cast<uint8_t*>(getBytes(256));
  d->blue = static_cast<uint8_t*>(getBytes(256));
  if (vbeOpen()) {
    freeTables(d);
    freeObject(d);
    return nullptr;
  }
  if (attachDisplay(d)) {
    freeDisplay(d);
    return nullptr;
  }

  // The resolution is the video mode's, set by initDisplay; the window starts as the screen.
  for (DispArea* a : {&d->screen, &d->window}) {
    a->xoff = 0;
    a->yoff = 0;
    a->x1 = static_cast<int16_t>(a->xres - 1);
    a->y1 = static_cast<int16_t>(a->yres - 1);
    a->xsize = 4.0f;
    a->ysize = 3.0f;
  }
  d->topRow = static_cast<int16_t>(d->screen.yres - 1);
  d->name = "VESA SVGA";
  readColorMap(d, d->red, d->green, d->blue, 0, 256);

  // Unset until the calls below and the caller set them.
  d->dispMode = d->ditherFlag = -1;
  d->filterType = FILTER_NULL;
  d->attr3 = d->attr4 = -1;
  d->attr5 = d->attr6 = 0;
  d->shrink = 0;

  diInitMths(d);
  d->setMode = setMode;
  d->putPix = vesaPutPix;
  d->getPix = vesaGetPix;
  d->getRow = vesaGetRow;
  d->putRow = undefMth;

  // Colour mode, no dithering, quick shrinking; the filter type waits for the caller.
  d->setMode(d, DISP_MODE, DISP_COLOR_MODE);
  d->setMode(d, DISP_DITHER, 0);
  d->setMode(d, DISP_MINIFY, DISP_QUICK_MINIFY);
  d->setMode(d, DISP_ATTR4, 0);
  d->setMode(d, DISP_ATTR3, 0);
  d->setMode(d, DISP_ATTR5, -1);
  d->setMode(d, DISP_ATTR6, -1);
  return d;
}


void freeDisplay(Object* obj) { closeDisplay(static_cast<Display*>(obj)); }

int releaseDisplay(Display* d) {
  if (!d || --d->refKnt > 0) return 0;
  return closeDisplay(d);
}
