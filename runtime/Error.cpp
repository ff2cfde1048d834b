// Error: one message to the destination the ERROR setting chose for the run.
#include "runtime/Error.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/harnessHooks.h"
#include "runtime/ourGetEnv.h"
#include "runtime/runFiles.h"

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
    } else if (runFileNamed(dest)) {
      // Writing the messages there would destroy a file of the run.
      fprintf(stderr, "Error: error file '%s' is one of the run's files, messages go to standard error\n", dest);
      errMode = MODE_STDERR;
      errStream = stderr;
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
  // Standard output may come to carry data only once the run's files are known.
  if (errMode == MODE_STDOUT) errStream = stdoutUse() == STDOUT_FREE ? stdout : stderr;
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

void errorReason(const char* who, int err, const char* file) {
  if (file) Error("%s: '%s': %s\n", who, file, err ? strerror(err) : "nothing was written");
  else if (err) Error("%s: %s\n", who, strerror(err));
}

// ---- Harness hooks (harnessHooks.h) ----

void resetErrorDestination() {
  if (errMode == MODE_FILE && errStream) fclose(errStream);
  errMode = MODE_UNDECIDED;
  errStream = nullptr;
}
