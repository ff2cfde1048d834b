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

#include "runtime/AccVector.h"
#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "runtime/harnessHooks.h"
#include "runtime/pgmName.h"

namespace {

// What a file name stands for: the file, or for a name that does not exist yet its directory
// and its name in it.
struct FileId {
  enum { NONE, EXISTING, SPECIAL, NEW } kind;   // NONE: nothing to compare (no such directory,
                                                // a name too long, a loop of links); SPECIAL: a
                                                // device, FIFO, directory or other non-regular file
  dev_t dev;                                    // the file, or the directory of a new one
  ino_t ino;
  char base[NAME_MAX + 1];                      // NEW: its name in that directory
};

// Two names that stand for one file: openOutput finds a registered output by this.
bool sameId(const FileId& a, const FileId& b) {
  if (a.kind == FileId::NONE || a.kind != b.kind || a.dev != b.dev || a.ino != b.ino) return false;
  return a.kind != FileId::NEW || strcmp(a.base, b.base) == 0;
}

// Two names through which writing one file loses the other's bytes: two names of one device
// or FIFO lose nothing, so only regular files, existing or new, are compared.
bool sameRegularFile(const FileId& a, const FileId& b) { return a.kind != FileId::SPECIAL && sameId(a, b); }

// An output of the command line, registered by guardUserFiles in command-line order.
struct Output {
  const char* name;   // as the user gave it (messages show it; the temporary name never)
  FileId id;          // the file it stands for
  char* temp;         // its temporary file, once made
  char* target;       // the path the temporary file takes at the end (links followed)
};

// The run's own files beside the outputs.
enum EntryKind { ENTRY_FILE, ENTRY_DIR, ENTRY_REPLACEMENT };

struct Entry {
  EntryKind kind;
  char* name;     // a scratch file's path; the name a replacement stands for
  char* temp;     // a replacement's temporary file, once made
  char* target;   // the path that temporary file takes at the end (links followed)
  bool keep;      // a scratch file or directory that only a success removes
};

// The lists are read by the signal handler: they change only while the signals are held.
Output outputs[MAX_FILE_NAMES];
int outputCnt = 0;
AccVector<Entry> entries;
bool removeAtExitSet = false;
const char* signalNote = nullptr;   // written to standard error by the signal path

// The signals whose path removes the run's files (SIGINT also runs the 16-bit programs' break
// handler, which ends through ourExit and so through the same removal).
sigset_t cleanupSignals() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&s, sig);
  return s;
}

// Holds the cleanup signals for its lifetime, so that no handler sees a list half changed or a
// temporary file that is not on it yet.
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

void freeText(char*& s) {
  if (s) freeBytes(s);
  s = nullptr;
}

// ---- Temporary files ----
//
// An output or a replacement is written into a temporary file beside the path it stands for,
// which takes that path's place when the run keeps it and is removed at every other end. These
// four are all that knows how the temporary file is made, opened again, placed and dropped.

// The temporary file for target in its directory: hidden (".<name>.XXXXXX.tmp"), never one
// that exists, with flags' O_APPEND, O_CLOEXEC and O_SYNC, open for reading and writing and
// made with permission 0600. The descriptor, with the name in temp (PATH_MAX bytes), or -1.
int makeTemp(const char* target, int flags, char* temp) {
  const char* slash = strrchr(target, '/');
  const size_t d = slash ? static_cast<size_t>(slash - target) + 1 : 0;
  // Room in the name for the dot and the marks, within the longest name a directory holds.
  const int baseMax = NAME_MAX - 40;
  int len = snprintf(temp, PATH_MAX, "%.*s.%.*s.XXXXXX.tmp", static_cast<int>(d), target, baseMax, target + d);
  if (len < 0 || len >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return mkostemps(temp, 4, flags & (O_APPEND | O_CLOEXEC | O_SYNC));
}

// The temporary file opened again for writing it anew: descriptor, or -1 with errno.
int reopenTemp(const char* temp, int flags, int perm) { return open(temp, (flags & ~O_EXCL) | O_TRUNC, perm); }

// The temporary file takes the place of target. 0, or -1 with errno.
int placeTemp(const char* temp, const char* target) { return rename(temp, target); }

// The temporary file goes. Safe in a signal handler.
void dropTemp(const char* temp) { unlink(temp); }

// ---- The lists ----

// Removes what the run made and has not kept, last made first; the scratch files kept for a
// look after a failure go only when the run succeeded. Only system calls that are safe in a
// signal handler.
void removeAll(bool success) {
  for (int i = entries.count - 1; i >= 0; --i) {
    const Entry& e = entries.items[i];
    if (e.kind == ENTRY_REPLACEMENT && e.temp) dropTemp(e.temp);
    if (e.keep && !success) continue;
    if (e.kind == ENTRY_FILE) unlink(e.name);
    if (e.kind == ENTRY_DIR) rmdir(e.name);
  }
  for (int i = outputCnt - 1; i >= 0; --i)
    if (outputs[i].temp) dropTemp(outputs[i].temp);
}

void removeAtExit() { removeAll(false); }

// Every end goes through exit, ourExit's and the error file's alike.
void removeAtExitOnce() {
  if (removeAtExitSet) return;
  atexit(removeAtExit);
  removeAtExitSet = true;
}

Entry& addEntry(EntryKind kind, const char* name) {
  SignalHold hold;
  entries.push(Entry{kind, copyText(name), nullptr, nullptr, false}, 8);
  removeAtExitOnce();
  return entries.items[entries.count - 1];
}

void freeEntry(Entry& e) {
  freeText(e.name);
  freeText(e.temp);
  freeText(e.target);
}

// The last entry of the kind for name (the program's own name for its file, as it registered it).
int findEntry(EntryKind kind, const char* name) {
  for (int i = entries.count - 1; i >= 0; --i)
    if (entries.items[i].kind == kind && strcmp(entries.items[i].name, name) == 0) return i;
  return -1;
}

// Takes entry i off the list.
void dropEntry(int i) {
  SignalHold hold;
  freeEntry(entries.items[i]);
  memmove(entries.items + i, entries.items + i + 1, sizeof(Entry) * static_cast<size_t>(entries.count - i - 1));
  // Nothing of the run's left: the list holds no memory either.
  if (--entries.count == 0) entries.release();
}

void forgetOutputs() {
  SignalHold hold;
  for (int i = 0; i < outputCnt; ++i) {
    freeText(outputs[i].temp);
    freeText(outputs[i].target);
  }
  outputCnt = 0;
}

// ---- Names and files ----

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

FileId idOf(const struct stat& st) {
  FileId id{};
  id.kind = S_ISREG(st.st_mode) ? FileId::EXISTING : FileId::SPECIAL;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return id;
}

// What writing to name reaches: its final path in path (PATH_MAX bytes), and the file there in
// st when exists. 0, or -1 with errno when the path cannot be followed or looked at.
int resolveOutput(const char* name, char* path, struct stat* st, bool* exists) {
  if (finalPath(name, path)) return -1;
  *exists = stat(path, st) == 0;
  return *exists || errno == ENOENT ? 0 : -1;
}

// The file an output name stands for.
FileId outputId(const char* name) {
  FileId id{};
  id.kind = FileId::NONE;
  char path[PATH_MAX];
  struct stat st;
  bool exists;
  if (resolveOutput(name, path, &st, &exists)) return id;
  if (exists) return idOf(st);
  // A new file: the same directory and the same name are the same file.
  const size_t d = dirPartLen(path);
  if (strlen(path + d) > NAME_MAX) return id;
  strcpy(id.base, path + d);
  if (d == 0) {
    strcpy(path, ".");
  } else {
    path[d] = '\0';
  }
  if (stat(path, &st) != 0) return id;
  id.kind = FileId::NEW;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return id;
}

FileId identify(const UserFile& f) {
  if (f.output && !(f.stdStream && strcmp(f.name, "-") == 0)) return outputId(f.name);
  FileId id{};
  id.kind = FileId::NONE;
  struct stat st;
  const int rc = f.stdStream && strcmp(f.name, "-") == 0 ? fstat(f.output ? 1 : 0, &st) : stat(f.name, &st);
  return rc == 0 ? idOf(st) : id;
}

// The registered output that name stands for: the very name registered, or the same file.
Output* findOutput(const char* name) {
  if (outputCnt == 0) return nullptr;
  for (int i = 0; i < outputCnt; ++i)
    if (outputs[i].name == name) return &outputs[i];
  const FileId id = outputId(name);
  for (int i = 0; i < outputCnt; ++i)
    if (sameId(outputs[i].id, id)) return &outputs[i];
  return nullptr;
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

// Makes the temporary file for target into *temp and *tempTarget: a new file gets perm under
// the umask, as any created file; one that replaces the file st describes keeps its
// permissions, and its owner where the run may give it. The signals are held by the caller.
int tempFor(char** temp, char** tempTarget, const char* target, const struct stat* st, int flags, int perm) {
  char name[PATH_MAX];
  int fd = makeTemp(target, flags, name);
  if (fd < 0) return -1;
  if (st) {
    // Where the run may not give the file back to its owner, it becomes the runner's, as a file
    // the run writes anew would. The owner goes first: a change of owner clears set-id bits.
    if (st->st_uid != geteuid() || st->st_gid != getegid()) {
      [[maybe_unused]] int owned = fchown(fd, st->st_uid, st->st_gid);
    }
    fchmod(fd, st->st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, static_cast<mode_t>(perm) & 07777 & ~mask);
  }
  *temp = copyText(name);
  *tempTarget = copyText(target);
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
  FileId ids[MAX_FILE_NAMES];
  if (n > MAX_FILE_NAMES) n = MAX_FILE_NAMES;
  for (int i = 0; i < n; ++i) ids[i] = identify(files[i]);
  for (int i = 0; i < n; ++i) {
    if (!files[i].output) continue;
    for (int j = 0; j < n; ++j) {
      if (j == i || !sameRegularFile(ids[i], ids[j])) continue;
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
  SignalHold hold;
  for (int i = 0; i < n; ++i) {
    if (!files[i].output || (files[i].stdStream && strcmp(files[i].name, "-") == 0)) continue;
    if (outputCnt == MAX_FILE_NAMES) break;
    outputs[outputCnt++] = Output{files[i].name, ids[i], nullptr, nullptr};
    removeAtExitOnce();
  }
}

int openOutput(const char* name, int flags, int perm, OutputNeeds needs) {
  Output* o = findOutput(name);
  if (!o) return open(name, flags, perm);
  if (o->temp) return reopenTemp(o->temp, flags, perm);   // made once already

  char target[PATH_MAX];
  struct stat st;
  bool exists;
  if (resolveOutput(name, target, &st, &exists)) return -1;
  if (exists && !S_ISREG(st.st_mode)) return openInPlace(name, st, flags, perm, needs);
  if (exists && !mayReplace(target, st)) return -1;

  SignalHold hold;
  return tempFor(&o->temp, &o->target, target, exists ? &st : nullptr, flags, perm);
}

int openReplacement(const char* name) {
  char target[PATH_MAX];
  struct stat st;
  bool exists;
  if (resolveOutput(name, target, &st, &exists)) return -1;
  if (exists && !S_ISREG(st.st_mode)) {
    errno = EEXIST;
    return -1;
  }
  const int i = findEntry(ENTRY_REPLACEMENT, name);
  Entry& e = i < 0 ? addEntry(ENTRY_REPLACEMENT, name) : entries.items[i];
  SignalHold hold;
  if (e.temp) {
    dropTemp(e.temp);
    freeText(e.temp);
    freeText(e.target);
  }
  return tempFor(&e.temp, &e.target, target, exists ? &st : nullptr, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int endReplacement(const char* name, bool keep) {
  const int i = findEntry(ENTRY_REPLACEMENT, name);
  if (i < 0) return 0;
  Entry& e = entries.items[i];
  int rc = 0;
  if (e.temp && keep && placeTemp(e.temp, e.target) != 0) rc = -1;
  const int saved = errno;
  if (e.temp && (!keep || rc != 0)) dropTemp(e.temp);
  dropEntry(i);
  errno = saved;
  return rc;
}

void addRunFile(const char* path, bool directory, bool keepOnFailure) {
  addEntry(directory ? ENTRY_DIR : ENTRY_FILE, path).keep = keepOnFailure;
}

void setSignalNote(const char* text) {
  SignalHold hold;
  if (signalNote) freeBytes(const_cast<char*>(signalNote));
  signalNote = text ? copyText(text) : nullptr;
}

void forgetRunFile(const char* path) {
  for (int i = entries.count - 1; i >= 0; --i) {
    const Entry& e = entries.items[i];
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
  for (int i = 0; i < outputCnt; ++i) {
    Output& o = outputs[i];
    if (!o.temp) continue;
    if (placeTemp(o.temp, o.target) != 0) {
      Error("%s: Cannot put the output in place '%s'\n", getPgmName(), o.name);
      return EXIT_OPEN_OUT;
    }
    freeText(o.temp);
  }
  removeAll(true);
  forgetOutputs();
  for (int i = 0; i < entries.count; ++i) freeEntry(entries.items[i]);
  entries.release();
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

// ---- Harness hooks (harnessHooks.h) ----

void removeRunFiles() {
  removeAll(false);
  forgetOutputs();
  while (entries.count > 0) dropEntry(entries.count - 1);
}
