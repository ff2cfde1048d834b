// The run's files: outputs through temporary files, scratch files, and the signal path that
// removes them.
#include "runtime/runFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "runtime/Error.h"
#include "runtime/atArgs.h"
#include "runtime/getBytes.h"

namespace {

enum EntryKind { ENTRY_OUTPUT, ENTRY_FILE, ENTRY_DIR, ENTRY_REPLACEMENT };

struct Entry {
  EntryKind kind;
  char* name;     // an output's name as the user gave it; a scratch file's path
  char* temp;     // an output's temporary file, once made
  char* target;   // the path the temporary file takes at the end (links followed)
  bool keep;      // a scratch file or directory that only a success removes
};

// The list is read by the signal handler: it changes only while the signals are held.
Entry* entries = nullptr;
int entryCnt = 0;
int entryRoom = 0;
bool removeAtExitSet = false;
const char* signalNote = nullptr;   // written to standard error by the signal path

// The signals whose path removes the run's files (SIGINT also runs the image programs' break
// handler, which ends through ourExit and so through the same removal).
sigset_t cleanupSignals() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&s, sig);
  return s;
}

// Holds the cleanup signals for its lifetime, so that no handler sees the list half changed
// or a temporary file that is not on it yet.
class SignalHold {
 public:
  SignalHold() {
    sigset_t s = cleanupSignals();
    sigprocmask(SIG_BLOCK, &s, &old_);
  }
  ~SignalHold() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t old_;
};

char* copyText(const char* s) {
  size_t n = strlen(s) + 1;
  char* t = static_cast<char*>(getBytes(n));
  memcpy(t, s, n);
  return t;
}

// Removes what the run made and has not kept, last made first; the scratch files kept for a
// look after a failure go only when the run succeeded. Only system calls that are safe in a
// signal handler.
void removeAll(bool success) {
  for (int i = entryCnt - 1; i >= 0; --i) {
    const Entry& e = entries[i];
    if ((e.kind == ENTRY_OUTPUT || e.kind == ENTRY_REPLACEMENT) && e.temp) unlink(e.temp);
    if (e.keep && !success) continue;
    if (e.kind == ENTRY_FILE) unlink(e.name);
    if (e.kind == ENTRY_DIR) rmdir(e.name);
  }
}

void removeAtExit() { removeAll(false); }

void addEntry(EntryKind kind, const char* name) {
  SignalHold hold;
  if (entryCnt == entryRoom) {
    int room = entryRoom ? 2 * entryRoom : 8;
    Entry* grown = static_cast<Entry*>(getBytes(sizeof(Entry) * static_cast<size_t>(room)));
    if (entryCnt) memcpy(grown, entries, sizeof(Entry) * static_cast<size_t>(entryCnt));
    Entry* old = entries;
    entries = grown;
    entryRoom = room;
    if (old) freeBytes(old);
  }
  entries[entryCnt] = Entry{kind, copyText(name), nullptr, nullptr, false};
  ++entryCnt;
  if (!removeAtExitSet) {
    // Every end goes through exit, ourExit's and the error file's alike.
    atexit(removeAtExit);
    removeAtExitSet = true;
  }
}

void freeEntry(Entry& e) {
  freeBytes(e.name);
  if (e.temp) freeBytes(e.temp);
  if (e.target) freeBytes(e.target);
}

Entry* findEntry(EntryKind kind, const char* name) {
  for (int i = 0; i < entryCnt; ++i)
    if (entries[i].kind == kind && strcmp(entries[i].name, name) == 0) return &entries[i];
  return nullptr;
}

Entry* findOutput(const char* name) { return findEntry(ENTRY_OUTPUT, name); }

// Takes entry i off the list.
void dropEntry(int i) {
  SignalHold hold;
  freeEntry(entries[i]);
  memmove(entries + i, entries + i + 1, sizeof(Entry) * static_cast<size_t>(entryCnt - i - 1));
  if (--entryCnt == 0) {
    // Nothing of the run's left: the list holds no memory either.
    freeBytes(entries);
    entries = nullptr;
    entryRoom = 0;
  }
}

// The path that writing to name reaches: name with the symbolic links of its last component
// followed, so that a new file takes the place of a link's target, never of the link. The path
// need not exist. 0, or -1 with errno (a name too long, a loop of links).
int finalPath(const char* name, char* buf) {
  if (strlen(name) >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  strcpy(buf, name);
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(buf, &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    char link[PATH_MAX];
    ssize_t n = readlink(buf, link, sizeof link - 1);
    if (n < 0) return 0;
    link[n] = '\0';
    const char* slash = strrchr(buf, '/');
    size_t dirLen = link[0] == '/' || !slash ? 0 : static_cast<size_t>(slash - buf) + 1;
    if (dirLen + static_cast<size_t>(n) >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return -1;
    }
    memcpy(buf + dirLen, link, static_cast<size_t>(n) + 1);
  }
  errno = ELOOP;
  return -1;
}

// The length of path's directory part, its last slash included (0: the current directory).
size_t dirPartLen(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? static_cast<size_t>(slash - path) + 1 : 0;
}

// What a file name stands for in the same-file test.
struct FileId {
  enum { NONE, EXISTING, NEW } kind;   // NONE: not a regular file, or nothing to compare
  dev_t dev;                           // the file, or the directory of a new one
  ino_t ino;
  char base[NAME_MAX + 1];             // NEW: its name in that directory
};

FileId identify(const UserFile& f) {
  FileId id{};
  id.kind = FileId::NONE;
  struct stat st;
  int rc;
  if (f.stdStream && strcmp(f.name, "-") == 0) {
    rc = fstat(f.output ? 1 : 0, &st);
  } else if (!f.output) {
    rc = stat(f.name, &st);
  } else {
    char path[PATH_MAX];
    if (finalPath(f.name, path)) return id;
    rc = stat(path, &st);
    if (rc != 0 && errno == ENOENT) {
      // A new file: the same directory and the same name are the same file.
      size_t d = dirPartLen(path);
      if (strlen(path + d) > NAME_MAX) return id;
      strcpy(id.base, path + d);
      if (d == 0) {
        rc = stat(".", &st);
      } else {
        path[d] = '\0';
        rc = stat(path, &st);
      }
      if (rc != 0) return id;
      id.kind = FileId::NEW;
      id.dev = st.st_dev;
      id.ino = st.st_ino;
      return id;
    }
  }
  // Two names of one device or FIFO lose no file: only regular files are compared.
  if (rc != 0 || !S_ISREG(st.st_mode)) return id;
  id.kind = FileId::EXISTING;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return id;
}

bool sameFile(const FileId& a, const FileId& b) {
  if (a.kind == FileId::NONE || a.kind != b.kind || a.dev != b.dev || a.ino != b.ino) return false;
  return a.kind == FileId::EXISTING || strcmp(a.base, b.base) == 0;
}

// The temporary file for target in its directory: the name hidden, marked with the process and
// a count, and never one that exists (O_EXCL). The descriptor, with the name in temp, or -1.
int makeTemp(const char* target, int flags, int perm, char* temp) {
  const size_t d = dirPartLen(target);
  const char* base = target + d;
  // Room in the name for the dot and the marks, within the longest name a directory holds.
  const int baseMax = NAME_MAX - 40;
  for (int n = 0; n < 100; ++n) {
    int len = snprintf(temp, PATH_MAX, "%.*s.%.*s.%ld-%d.tmp", static_cast<int>(d), target, baseMax,
                       base, static_cast<long>(getpid()), n);
    if (len < 0 || len >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return -1;
    }
    int fd = open(temp, (flags & ~O_TRUNC) | O_CREAT | O_EXCL, perm);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// An existing regular output: may the run replace it? Not when the user may not write it, nor
// when a sticky directory keeps others from replacing it (the final rename would fail after the
// whole run).
bool mayReplace(const char* target, const struct stat& st) {
  if (faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) return false;
  const uid_t me = geteuid();
  if (me == 0 || st.st_uid == me) return true;
  char dir[PATH_MAX];
  size_t d = dirPartLen(target);
  if (d == 0) {
    strcpy(dir, ".");
  } else {
    memcpy(dir, target, d);
    dir[d] = '\0';
  }
  struct stat ds;
  if (stat(dir, &ds) != 0) return true;
  if ((ds.st_mode & S_ISVTX) && ds.st_uid != me) {
    errno = EPERM;
    return false;
  }
  return true;
}

// An output that is not a regular file, written where it is.
int openInPlace(const char* name, const struct stat& st, int flags, int perm, OutputNeeds needs) {
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  if (needs == OUTPUT_SEEK && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    errno = ESPIPE;
    return -1;
  }
  int fd = open(name, flags & ~(O_CREAT | O_EXCL), perm);
  if (fd >= 0 && needs == OUTPUT_SEEK && lseek(fd, 0, SEEK_CUR) < 0) {
    close(fd);
    errno = ESPIPE;
    return -1;
  }
  return fd;
}

// Makes e's temporary file for target: a new file gets perm under the umask, as any created
// file; one that replaces the file st describes keeps its permissions, and its owner where the
// run may give it. The signals are held by the caller.
int tempFor(Entry* e, const char* target, const struct stat* st, int flags, int perm) {
  char temp[PATH_MAX];
  int fd = makeTemp(target, flags, st ? 0600 : perm, temp);
  if (fd < 0) return -1;
  if (st) {
    // Where the run may not give the file back to its owner, it becomes the runner's, as a file
    // the run writes anew would. The owner goes first: a change of owner clears set-id bits.
    if (st->st_uid != geteuid() || st->st_gid != getegid()) {
      [[maybe_unused]] int owned = fchown(fd, st->st_uid, st->st_gid);
    }
    fchmod(fd, st->st_mode & 07777);
  }
  e->temp = copyText(temp);
  e->target = copyText(target);
  return fd;
}

void onSignal(int sig) {
  removeAll(false);
  if (const char* p = signalNote) {
    size_t n = strlen(p);
    while (n > 0) {
      ssize_t k = write(2, p, n);
      if (k <= 0) break;
      p += k;
      n -= static_cast<size_t>(k);
    }
  }
  // The signal is held while its handler runs: raised again with its own action, it ends the
  // process as soon as the handler returns.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void guardUserFiles(const UserFile* files, int n) {
  FileId ids[8];
  if (n > 8) n = 8;
  for (int i = 0; i < n; ++i) ids[i] = identify(files[i]);
  for (int i = 0; i < n; ++i) {
    if (!files[i].output) continue;
    for (int j = 0; j < n; ++j) {
      if (j == i || !sameFile(ids[i], ids[j])) continue;
      if (!files[j].output) {
        Error("%s: input and output are the same file '%s' '%s'\n", getPgmName(), files[j].name,
              files[i].name);
        ourExit(EXIT_OPEN_OUT);
      }
      if (j < i) {
        Error("%s: two outputs are the same file '%s' '%s'\n", getPgmName(), files[j].name,
              files[i].name);
        ourExit(EXIT_OPEN_OUT);
      }
    }
  }
  for (int i = 0; i < n; ++i)
    if (files[i].output && !(files[i].stdStream && strcmp(files[i].name, "-") == 0))
      addEntry(ENTRY_OUTPUT, files[i].name);
}

int openOutput(const char* name, int flags, int perm, OutputNeeds needs) {
  Entry* e = findOutput(name);
  if (!e) return open(name, flags, perm);
  if (e->temp) return open(e->temp, (flags & ~O_EXCL) | O_TRUNC, perm);   // made once already

  char target[PATH_MAX];
  if (finalPath(name, target)) return -1;
  struct stat st;
  const bool exists = stat(target, &st) == 0;
  if (!exists && errno != ENOENT) return -1;
  if (exists && !S_ISREG(st.st_mode)) return openInPlace(name, st, flags, perm, needs);
  if (exists && !mayReplace(target, st)) return -1;

  SignalHold hold;
  return tempFor(e, target, exists ? &st : nullptr, flags, perm);
}

int openReplacement(const char* name) {
  char target[PATH_MAX];
  if (finalPath(name, target)) return -1;
  struct stat st;
  const bool exists = stat(target, &st) == 0;
  if (!exists && errno != ENOENT) return -1;
  if (exists && !S_ISREG(st.st_mode)) {
    errno = EEXIST;
    return -1;
  }
  Entry* e = findEntry(ENTRY_REPLACEMENT, name);
  if (!e) {
    addEntry(ENTRY_REPLACEMENT, name);
    e = &entries[entryCnt - 1];
  } else if (e->temp) {
    unlink(e->temp);
    freeBytes(e->temp);
    freeBytes(e->target);
    e->temp = e->target = nullptr;
  }
  SignalHold hold;
  return tempFor(e, target, exists ? &st : nullptr, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int endReplacement(const char* name, bool keep) {
  for (int i = entryCnt - 1; i >= 0; --i) {
    Entry& e = entries[i];
    if (e.kind != ENTRY_REPLACEMENT || strcmp(e.name, name) != 0) continue;
    int rc = 0;
    if (e.temp && keep && rename(e.temp, e.target) != 0) rc = -1;
    const int saved = errno;
    if (e.temp && (!keep || rc != 0)) unlink(e.temp);
    dropEntry(i);
    errno = saved;
    return rc;
  }
  return 0;
}

void addRunFile(const char* path, bool directory, bool keepOnFailure) {
  addEntry(directory ? ENTRY_DIR : ENTRY_FILE, path);
  entries[entryCnt - 1].keep = keepOnFailure;
}

void setSignalNote(const char* text) {
  SignalHold hold;
  if (signalNote) freeBytes(const_cast<char*>(signalNote));
  signalNote = text ? copyText(text) : nullptr;
}

void removeRunFiles() {
  removeAll(false);
  while (entryCnt > 0) dropEntry(entryCnt - 1);
}

void forgetRunFile(const char* path) {
  for (int i = entryCnt - 1; i >= 0; --i) {
    const Entry& e = entries[i];
    if ((e.kind != ENTRY_FILE && e.kind != ENTRY_DIR) || strcmp(e.name, path) != 0) continue;
    dropEntry(i);
    return;
  }
}

int keepRunFiles() {
  // Held to the end of the process: an interrupt now would end a run whose outputs are in
  // place, or half of them.
  sigset_t s = cleanupSignals();
  sigprocmask(SIG_BLOCK, &s, nullptr);
  for (int i = 0; i < entryCnt; ++i) {
    Entry& e = entries[i];
    if (e.kind != ENTRY_OUTPUT || !e.temp) continue;
    if (rename(e.temp, e.target) != 0) {
      Error("%s: Cannot put the output in place '%s'\n", getPgmName(), e.name);
      return EXIT_OPEN_OUT;
    }
    freeBytes(e.temp);
    e.temp = nullptr;
  }
  removeAll(true);
  for (int i = 0; i < entryCnt; ++i) freeEntry(entries[i]);
  if (entries) freeBytes(entries);
  entries = nullptr;
  entryCnt = entryRoom = 0;
  return 0;
}

void installRunSignals(bool withInterrupt) {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sa.sa_mask = cleanupSignals();
  sa.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    if (sig == SIGINT && !withInterrupt) continue;
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
}
