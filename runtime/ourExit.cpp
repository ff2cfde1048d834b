// The end of a run: exit hooks, usage and the option-loop messages.
#include <cstdlib>

#include "runtime/Error.h"
#include "runtime/atArgs.h"
#include "runtime/runFiles.h"

namespace {

constexpr int MAX_HOOKS = 8;
void (*exitHooks[MAX_HOOKS])();
int hookCnt = 0;
void (*usageHook)() = nullptr;

}  // namespace

void addExitHook(void (*hook)()) {
  if (hookCnt < MAX_HOOKS) exitHooks[hookCnt++] = hook;
}

void removeExitHook(void (*hook)()) {
  for (int i = 0; i < hookCnt; ++i) {
    if (exitHooks[i] == hook) {
      for (int j = i + 1; j < hookCnt; ++j) exitHooks[j - 1] = exitHooks[j];
      --hookCnt;
      return;
    }
  }
}

void ourExit(int code) {
  // Each hook is taken off the list before it runs, so a hook that itself fails and calls
  // ourExit does not run again.
  while (hookCnt > 0) {
    void (*hook)() = exitHooks[--hookCnt];
    hook();
  }
  // A success puts the outputs in place (endProgram has done so already); every end removes
  // what the run made and did not keep, through exit.
  if (code == EXIT_OK) code = keepRunFiles();
  exit(code);
}

void setUsage(void (*usageRtn)()) { usageHook = usageRtn; }

void usage() {
  if (usageHook) usageHook();
  ourExit(EXIT_USAGE);
}

void moreValuesExpected(const char* arg) {
  Error("%s: '%s' more values expected\n", getPgmName(), arg);
  usage();
}

void unknownOption(const char* arg) {
  Error("%s: '%s' unknown option\n", getPgmName(), arg);
  usage();
}
