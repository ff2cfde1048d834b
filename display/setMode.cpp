// The device's attribute changes, and the choice of the methods that depend on them.
#include "display/Display.h"
#include "display/colorMap.h"
#include "display/diInitMths.h"
#include "display/vesa.h"
#include "runtime/Error.h"

// Stores one display attribute and rebinds the drawing slots to match. An unchanged value returns
// 0 before anything is stored or rebound; changes to mode, filter, dither, minify and attribute 4
// end in updateDispMths, which chooses methods from minifyMode, dispMode and ditherFlag together.
int setMode(Display* d, int16_t attr, int32_t value) {
  int32_t current;
  switch (attr) {
    case DISP_MODE: current = d->dispMode; break;
    case DISP_FILTER: current = d->filterType; break;
    case DISP_DITHER: current = d->ditherFlag; break;
    case DISP_ATTR3: current = d->attr3; break;
    case DISP_ATTR4: current = d->attr4; break;
    case DISP_ATTR5: current = d->attr5; break;
    case DISP_ATTR6: current = d->attr6; break;
    case DISP_MINIFY: current = d->minifyMode; break;
    default: return 1;  // the shrink command and anything else: not this device's
  }
  if (current == value) return 0;
  int result = 0;
  switch (attr) {
    case DISP_MODE:
      result = setDisplayMode(d, value);
      break;
    case DISP_FILTER:
      result = setFilterType(d, value);
      break;
    case DISP_DITHER:
      d->ditherFlag = static_cast<int16_t>(value);
      break;
    case DISP_ATTR3:
      d->attr3 = 0;
      return 0;
    case DISP_ATTR4:
      d->attr4 = static_cast<int16_t>(value);
      break;
    case DISP_ATTR5:
      d->attr5 = value;
      return 0;
    case DISP_ATTR6:
      d->attr6 = value;
      return 0;
    default:  // DISP_MINIFY
      d->minifyMode = static_cast<int16_t>(value);
      break;
  }
  // The bitwise | runs updateDispMths even when the setter failed, and a non-zero result from
  // either one makes the whole result non-zero.
  return result | updateDispMths(d);
}

int updateDispMths(Display* d) {
  // A minifyMode that is neither quick nor smooth leaves both minify slots as they were.
  if (d->minifyMode == DISP_QUICK_MINIFY) {
    d->minifyPix = qMinify;
    d->minifyRow = qMinifyRow;
  } else if (d->minifyMode == DISP_SMOOTH_MINIFY) {
    d->minifyPix = sMinify;
    d->minifyRow = sMinifyRow;
  }
  switch (d->dispMode) {
    case DISP_COLOR_MODE:
      d->raw2color = raw2col256;
      // Only the value 1 turns dithering on: a ditherFlag of 2 is stored but selects the
      // undithered methods.
      if (d->ditherFlag == 1) {
        d->color2raw = color2raw252;
        d->rawFillRow = ddFillRow;
        d->fillRow = vesaDithRow;
      } else {
        d->color2raw = color2raw256;
        d->rawFillRow = undefMth;
        d->fillRow = vesaFillRow;
      }
      return 0;
    case DISP_INDEX_MODE:
      // Index mode ignores ditherFlag, so a flag set earlier takes effect only once colour mode is
      // selected.
      d->fillRow = vesaFillRow;
      d->raw2color = raw2index;
      d->color2raw = index2raw;
      d->rawFillRow = undefMth;
      return 0;
    default:
      Error("updateDispMths: display mode is undefined!\n");
      return 1;
  }
}
