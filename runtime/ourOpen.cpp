// Raw openers over the system calls; creation goes through the run's outputs, and "-" is a
// standard stream.
#include "runtime/ourOpen.h"

#include <fcntl.h>

#include "runtime/regularFile.h"
#include "runtime/runFiles.h"

namespace {

bool isStd(const char* name) { return name[0] == '-' && name[1] == '\0'; }

}  // namespace

int ourOpen(const char* name, int flags, int perm) {
  if (flags & O_CREAT) return openOutput(name, flags, perm);
  // A reader that needs a regular file reads with seeks: standard input is kept whole for it.
  if (isStd(name)) return openStdin((flags & O_REGULAR_CHECK) != 0);
  return open(name, flags, perm);
}

int ourCreat(const char* name, int mode) {
  int flags = O_WRONLY | O_CREAT | O_TRUNC | (mode & O_BINARY);
  return openOutput(name, flags, mode & ~O_BINARY & 07777);
}
