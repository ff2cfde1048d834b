// Error: one message to the destination the ERROR setting chose for the run.
#include "runtime/Error.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/harnessHooks.h"
#include "runtime/ourGetEnv.h"

namespace {

enum { MODE_STDERR = 0, MODE_STDOUT = 1, MODE_FILE = 2, MODE_UNDECIDED = 3 };

int errMode = MODE_UNDECIDED;
FILE* errStream = nullptr;
// The error file's name. Longer names than the buffer holds cannot be opened as given, so they
// take the path of an error file that cannot be opened rather than a cut name.
char errFileName[4096];

[[noreturn]] void cannotOpen(const char* name) {
  fprintf(stderr, "Error: Can't open error file '%s' for output!\n", name);
  fflush(stderr);
  exit(1);
}

}  // namespace

void Error(const char* format, ...) {
  int savedErrno = errno;
  bool first = false;
  if (errMode == MODE_UNDECIDED) {
    first = true;
    const char* dest = ourGetEnv("ERROR");
    if (!dest || strcmp(dest, "STDERR") == 0) {
      errMode = MODE_STDERR;
      errStream = stderr;
    } else if (strcmp(dest, "STDOUT") == 0) {
      errMode = MODE_STDOUT;
      errStream = stdout;
    } else {
      if (strlen(dest) >= sizeof errFileName) cannotOpen(dest);
      strcpy(errFileName, dest);
      errStream = fopen(errFileName, "w");
      if (!errStream) cannotOpen(errFileName);
      errMode = MODE_FILE;
    }
  }
  if (errMode == MODE_FILE && !first) {
    errStream = fopen(errFileName, "a");
    if (!errStream) cannotOpen(errFileName);
  }
  va_list args;
  va_start(args, format);
  fprintv(errStream, format, args);
  va_end(args);
  fflush(errStream);
  if (errMode == MODE_FILE) {
    fclose(errStream);
    errStream = nullptr;
  }
  errno = savedErrno;
}

// ---- Harness hooks (harnessHooks.h) ----

void resetErrorDestination() {
  if (errMode == MODE_FILE && errStream) fclose(errStream);
  errMode = MODE_UNDECIDED;
  errStream = nullptr;
}
