// The name of the running program.
#include "runtime/pgmName.h"

namespace {

const char* pgmName = nullptr;

}  // namespace

void setPgmName(const char* name) { pgmName = name; }

const char* getPgmName() { return pgmName ? pgmName : ""; }
