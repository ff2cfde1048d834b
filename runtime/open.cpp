// Opening files by name: "-" for the standard streams, and one retry in a setting's directory.
#include "runtime/open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/ourGetEnv.h"
#include "runtime/ourOpen.h"

namespace {

// Joins the setting's directory and the name in the 128-byte buffer of the search. A joined name
// that does not fit is refused: opening a cut name could open some other file.
bool joinPath(const char* pathEnv, const char* name, char* buf) {
  if (name[0] == '/' || !pathEnv) return false;
  const char* dir = ourGetEnv(pathEnv);
  if (!dir) return false;
  int n = snprintf(buf, 128, "%s/%s", dir, name);
  return n >= 0 && n < 128;
}

bool isStd(const char* name) { return !name || strcmp(name, "-") == 0; }

}  // namespace

// After a failed retry in the setting's directory, errno tells why the name as given failed,
// unless the retry found the file and failed on it.
int path_open(const char* pathEnv, const char* name, int flags) {
  int fd = ourOpen(name, flags);
  if (fd >= 0) return fd;
  const int first = errno;
  char buf[128];
  if (!joinPath(pathEnv, name, buf)) {
    errno = first;
    return -1;
  }
  fd = ourOpen(buf, flags);
  if (fd < 0 && errno == ENOENT) errno = first;
  return fd;
}

FILE* path_fopen(const char* pathEnv, const char* name, const char* mode) {
  FILE* f = fopen(name, mode);
  if (f) return f;
  const int first = errno;
  char buf[128];
  if (!joinPath(pathEnv, name, buf)) {
    errno = first;
    return nullptr;
  }
  f = fopen(buf, mode);
  if (!f && errno == ENOENT) errno = first;
  return f;
}

int openFD(const char* pathEnv, const char* name, int flags) {
  if (isStd(name)) {
    int acc = flags & O_ACCMODE;
    int fd = acc == O_RDONLY ? 0 : 1;
    // switching a descriptor to binary is a no-op here
    if (acc == O_RDWR) {
      Error("openFD: Cannot read and write '-'\n");
      return -1;
    }
    return fd;
  }
  int fd = path_open(pathEnv, name, flags);
  if (fd < 0) {
    Error("openFD: Cannot open file '%s'\n", name);
    errorReason("openFD", errno);
  }
  return fd;
}

FILE* openFP(const char* pathEnv, const char* name, const char* mode) {
  if (isStd(name)) return mode[0] == 'r' ? stdin : stdout;
  FILE* f = path_fopen(pathEnv, name, mode);
  if (!f) {
    Error("openFP: Cannot open file '%s'\n", name);
    errorReason("openFP", errno);
  }
  return f;
}

int creatFD(const char* name, int mode) {
  if (isStd(name)) return 1;
  int fd = ourCreat(name, mode);
  if (fd < 0) {
    Error("creatFD: Cannot create file '%s'\n", name);
    errorReason("creatFD", errno);
  }
  return fd;
}
