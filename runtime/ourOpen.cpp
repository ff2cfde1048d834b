// Raw openers over the system calls; creation goes through the run's outputs.
#include "runtime/ourOpen.h"

#include <fcntl.h>

#include "runtime/runFiles.h"

int ourOpen(const char* name, int flags, int perm) {
  if (flags & O_CREAT) return openOutput(name, flags, perm);
  return open(name, flags, perm);
}

int ourCreat(const char* name, int mode) {
  int flags = O_WRONLY | O_CREAT | O_TRUNC | (mode & O_BINARY);
  return openOutput(name, flags, mode & ~O_BINARY & 07777);
}
