// The display's name, as the version banner shows it.
#include "display/Display.h"

const char* getDispName(const Display* d) { return d ? d->name : "VESA SVGA"; }
