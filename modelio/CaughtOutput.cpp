// Catching what the import library prints.
#include "modelio/CaughtOutput.h"

#include <unistd.h>

#include <cstring>

#include "runtime/Error.h"
#include "runtime/pgmName.h"

CaughtOutput::CaughtOutput() {
  fflush(stdout);
  fflush(stderr);
  // Without an anonymous file the library's lines go where they would have gone.
  caught_ = tmpfile();
  for (int fd = 1; fd <= 2; ++fd) {
    saved_[fd - 1] = caught_ ? dup(fd) : -1;
    if (saved_[fd - 1] >= 0) dup2(fileno(caught_), fd);
  }
}

CaughtOutput::~CaughtOutput() {
  fflush(stdout);
  fflush(stderr);
  for (int fd = 1; fd <= 2; ++fd) {
    if (saved_[fd - 1] < 0) continue;
    dup2(saved_[fd - 1], fd);
    close(saved_[fd - 1]);
  }
  if (!caught_) return;
  rewind(caught_);
  char line[512];
  for (int n = 0; n < CAUGHT_LINES && fgets(line, sizeof line, caught_); ++n) {
    const size_t len = strlen(line);
    Error("%s: the import library says: %s%s", getPgmName(), line, len > 0 && line[len - 1] == '\n' ? "" : "\n");
  }
  fclose(caught_);
}
