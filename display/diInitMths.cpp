// The generic defaults of the method table; a device overrides what it can do better.
#include "display/diInitMths.h"

void diInitMths(Display* d) {
  d->setMode = undefMth;
  d->reserved1 = undefMth;
  d->rawFillRow = undefMth;
  d->color2raw = undefMth;
  d->raw2color = undefMth;
  d->fillRow = diFillRow;
  d->reserved6 = undefMth;
  d->fillLine = diFillLine;
  d->fillRect = diFillRect;
  d->clearDisp = diClearDisp;
  d->putPix = undefMth;
  d->putRow = diPutRow;
  d->reserved12 = undefMth;
  d->reserved13 = undefMth;
  d->getPix = undefMth;
  d->getRow = diGetRow;
  d->reserved16 = undefMth;
  d->reserved17 = undefMth;
  d->rmwPix = diRmwPix;
  d->minifyPix = undefMth;
  d->minifyRow = undefMth;
}
