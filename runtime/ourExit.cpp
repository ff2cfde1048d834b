// The end of a run: exit hooks, usage and the option-loop messages.
#include <cstdlib>

#include "runtime/Error.h"
#include "runtime/pgmName.h"

namespace {

constexpr int MAX_HOOKS = 8;
void (*exitHooks[MAX_HOOKS])();
int hookCnt = 0;
const char* usageLines = nullptr;
void (*usageNote)() = nullptr;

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
  // What the run made and has not kept goes through exit (runFiles.cpp's exit handler).
  exit(code);
}

void setUsage(const char* text) { usageLines = text; }

const char* usageText() { return usageLines; }

void setUsageNote(void (*note)()) { usageNote = note; }

void usage() {
  if (usageNote) usageNote();
  if (usageLines) Error("%s", usageLines);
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
