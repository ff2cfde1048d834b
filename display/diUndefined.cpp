// The method that stands in for every slot a display does not provide.
#include "display/diInitMths.h"
#include "runtime/Error.h"

void diUndefined() {
  Error("VDI: method is undefined!\n");
  ourExit(EXIT_UNDEFMTH);
}
