// Temporary files: anonymous (O_TMPFILE) until kept, named and hidden where that is refused.
#include "runtime/tempFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/getBytes.h"
#include "runtime/harnessHooks.h"

namespace {

bool namedOnly = false;   // harness hook: every temporary file named, as on a file system
                          // that refuses anonymous ones

// An anonymous file is linked in place through its /proc name, so both are needed.
bool anonymousPossible() {
  static const bool proc = access("/proc/self/fd", X_OK) == 0;
  return proc && !namedOnly;
}

// dir joined with name into buf (PATH_MAX bytes): false when it does not fit.
bool joinDir(const char* dir, const char* name, char* buf) {
  const size_t d = dir ? strlen(dir) : 0;
  const char* sep = d == 0 || dir[d - 1] == '/' ? "" : "/";
  const int n = snprintf(buf, PATH_MAX, "%s%s%s", d ? dir : "", sep, name);
  return n >= 0 && n < PATH_MAX;
}

// The hidden name ".<base>.XXXXXX.tmp" in dir, its six marks still to be filled.
bool hiddenTemplate(const char* dir, const char* base, char* buf) {
  // Room in the name for the dot and the marks, within the longest name a directory holds.
  const int baseMax = NAME_MAX - 40;
  char name[NAME_MAX + 1];
  snprintf(name, sizeof name, ".%.*s.XXXXXX.tmp", baseMax, base);
  if (joinDir(dir, name, buf)) return true;
  errno = ENAMETOOLONG;
  return false;
}

// Fills the six marks before the ".tmp" of a hidden template with random letters and digits.
void fillMarks(char* path) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char r[6];
  if (getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
    for (unsigned char& c : r) c = static_cast<unsigned char>(rand());
  char* marks = path + strlen(path) - 10;
  for (int i = 0; i < 6; ++i) marks[i] = alphabet[r[i] % (sizeof alphabet - 1)];
}

char* copyText(const char* s) {
  const size_t n = strlen(s) + 1;
  char* t = static_cast<char*>(getBytes(n));
  memcpy(t, s, n);
  return t;
}

void procName(int fd, char* buf, size_t room) { snprintf(buf, room, "/proc/self/fd/%d", fd); }

}  // namespace

int makeAnonymousTemp(const char* dir, int flags, TempFile* t) {
  if (!anonymousPossible()) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = open(dir && dir[0] ? dir : ".", O_TMPFILE | O_RDWR | (flags & (O_APPEND | O_CLOEXEC | O_SYNC)), 0600);
  if (fd < 0) return -1;
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (own < 0) {
    const int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  t->fd = own;
  t->name = nullptr;
  return fd;
}

int makeTemp(const char* dir, const char* base, int flags, TempFile* t) {
  const int keep = flags & (O_APPEND | O_CLOEXEC | O_SYNC);
  const int fd = makeAnonymousTemp(dir, flags, t);
  if (fd >= 0) return fd;
  // Any refusal: the named file says whether the directory takes files at all.
  char path[PATH_MAX];
  if (!hiddenTemplate(dir, base, path)) return -1;
  const int named = mkostemps(path, 4, keep);
  if (named < 0) return -1;
  t->fd = -1;
  t->name = copyText(path);
  return named;
}

int reopenTemp(const TempFile& t, int flags) {
  flags &= ~(O_CREAT | O_EXCL);
  if (t.name) return open(t.name, flags, 0600);
  char proc[32];
  procName(t.fd, proc, sizeof proc);
  return open(proc, flags);
}

int placeTemp(TempFile* t, const char* target) {
  if (t->name) {
    if (rename(t->name, target) != 0) return -1;
    forgetTemp(t);
    return 0;
  }
  char proc[32];
  procName(t->fd, proc, sizeof proc);
  // A new name takes the file at once; an existing one is replaced whole, through a hidden
  // name beside it (a link cannot replace a name).
  if (linkat(AT_FDCWD, proc, AT_FDCWD, target, AT_SYMLINK_FOLLOW) != 0) {
    if (errno != EEXIST) return -1;
    char dir[PATH_MAX];
    const char* slash = strrchr(target, '/');
    const size_t d = slash ? static_cast<size_t>(slash - target) + 1 : 0;
    memcpy(dir, target, d);
    dir[d] = '\0';
    char hidden[PATH_MAX];
    if (!hiddenTemplate(dir, target + d, hidden)) return -1;
    int rc;
    for (int tries = 0;; ++tries) {
      fillMarks(hidden);
      rc = linkat(AT_FDCWD, proc, AT_FDCWD, hidden, AT_SYMLINK_FOLLOW);
      if (rc == 0 || errno != EEXIST || tries == 99) break;
    }
    if (rc != 0) return -1;
    if (rename(hidden, target) != 0) {
      const int e = errno;
      unlink(hidden);
      errno = e;
      return -1;
    }
  }
  close(t->fd);
  t->fd = -1;
  return 0;
}

void dropTemp(TempFile* t) {
  if (t->name) unlink(t->name);
  if (t->fd >= 0) close(t->fd);
  t->fd = -1;
}

void forgetTemp(TempFile* t) {
  if (t->name) freeBytes(t->name);
  t->name = nullptr;
  t->fd = -1;
}

const char* scratchDir() {
  const char* d = getenv("TMPDIR");
  return d && d[0] == '/' ? d : "/tmp";
}

// ---- Harness hooks (harnessHooks.h) ----

void useNamedTemps(bool named) { namedOnly = named; }
