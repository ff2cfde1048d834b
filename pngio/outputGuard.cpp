// Removing an output file that a failed run leaves half written. The name is copied, because
// names that come from argument files die with freeAtArgs.
#include "pngio/outputGuard.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "runtime/Error.h"
#include "pngio/pngCommon.h"

namespace {

char guardName[PATH_MAX];

void removeOutput() {
  if (guardName[0]) unlink(guardName);
  guardName[0] = 0;
}

}  // namespace

void removeOnFailure(const char* name) {
  if (isStdName(name) || strlen(name) >= sizeof guardName) return;
  strcpy(guardName, name);
  removeExitHook(removeOutput);
  addExitHook(removeOutput);
}

void keepOutput() {
  guardName[0] = 0;
  removeExitHook(removeOutput);
}
