// Raw openers over the system calls.
#include "runtime/ourOpen.h"

#include <fcntl.h>

int ourOpen(const char* name, int flags, int perm) { return open(name, flags, perm); }

int ourCreat(const char* name, int mode) {
  int flags = O_WRONLY | O_CREAT | O_TRUNC | (mode & O_BINARY);
  return open(name, flags, mode & ~O_BINARY & 07777);
}
