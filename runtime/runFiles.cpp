// The run's files: outputs through temporary files, the standard streams as files, scratch
// files, and the signal path that removes them.
#include "runtime/runFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/AccVector.h"
#include "runtime/Error.h"
#include "runtime/fullIO.h"
#include "runtime/getBytes.h"
#include "runtime/pgmName.h"
#include "runtime/tempFile.h"

namespace {

bool isStd(const char* name) { return name[0] == '-' && name[1] == '\0'; }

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
  FileId id;          // the file it stands for (NONE for standard output)
  TempFile temp;      // its temporary file, once made
  char* target;       // the path the temporary file takes at the end (links followed); null
                      // for standard output, which gets a copy
};

// A file of the run as the same-file checks and runFileNamed see it.
struct Known {
  const char* name;
  UserRole role;
  FileId id;
};

// The run's own files beside the outputs.
enum EntryKind { ENTRY_FILE, ENTRY_DIR, ENTRY_REPLACEMENT };

struct Entry {
  EntryKind kind;
  char* name;      // a scratch file's path; the name a replacement stands for
  TempFile temp;   // a replacement's temporary file, once made
  char* target;    // the path that temporary file takes at the end (links followed)
  bool keep;       // a scratch file or directory that only a success removes
};

// The lists are read by the signal handler: they change only while the signals are held.
Output outputs[MAX_FILE_NAMES];
int outputCnt = 0;
Known known[MAX_RUN_FILES];
int knownCnt = 0;
bool guarded = false;               // guardUserFiles has run: known holds the run's files
int wordCnt = 0;                    // before it: the command line's words
char* const* words = nullptr;
bool stdoutData = false;            // setStdoutData
TempFile stdinCopy;                 // standard input kept whole for positioned reads
bool stdinKept = false;             // stdinCopy holds it (a temporary file, or standard input's
                                    // own file when stdinCopy has neither descriptor nor name)
AccVector<Entry> entries;
bool removeAtExitSet = false;
const char* signalNote = nullptr;   // written to standard error by the signal path

// ---- Signals ----

// The signals whose default action ends a program and that come from outside the program's own
// steps: their path removes the run's files, and they are held while the lists change. (SIGINT
// also runs the 16-bit programs' break handler, which ends through ourExit and so through the
// same removal.)
constexpr int ASYNC_ENDINGS[] = {SIGHUP,  SIGINT,    SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM,  SIGUSR1, SIGUSR2,
                                 SIGXCPU, SIGVTALRM, SIGPROF,   SIGPOLL, SIGPWR,  SIGSTKFLT};

// Those a fault of the program raises: the same path, but never held (a fault held is fatal
// without a word), and left to the sanitizers, whose reports say more, where they are built in.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORV_FAULT_REPORTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KORV_FAULT_REPORTS 1
#endif
#endif
#ifdef KORV_FAULT_REPORTS
constexpr int FAULT_ENDINGS[] = {SIGSYS};
#else
constexpr int FAULT_ENDINGS[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
#endif

sigset_t heldSignals() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : ASYNC_ENDINGS) sigaddset(&s, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&s, sig);
  return s;
}

// Holds the ending signals for its lifetime, so that no handler sees a list half changed or a
// temporary file that is not on it yet.
class SignalHold {
 public:
  SignalHold() {
    sigset_t s = heldSignals();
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

// ---- The lists ----

// Removes what the run made and has not kept, last made first; the scratch files kept for a
// look after a failure go only when the run succeeded. Only system calls that are safe in a
// signal handler.
void removeAll(bool success) {
  for (int i = entries.count - 1; i >= 0; --i) {
    Entry& e = entries.items[i];
    if (e.kind == ENTRY_REPLACEMENT) dropTemp(&e.temp);
    if (e.keep && !success) continue;
    if (e.kind == ENTRY_FILE) unlink(e.name);
    if (e.kind == ENTRY_DIR) rmdir(e.name);
  }
  for (int i = outputCnt - 1; i >= 0; --i) dropTemp(&outputs[i].temp);
  dropTemp(&stdinCopy);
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
  entries.push(Entry{kind, copyText(name), TempFile{}, nullptr, false}, 8);
  removeAtExitOnce();
  return entries.items[entries.count - 1];
}

void freeEntry(Entry& e) {
  freeText(e.name);
  forgetTemp(&e.temp);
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
    forgetTemp(&outputs[i].temp);
    freeText(outputs[i].target);
  }
  outputCnt = 0;
  forgetTemp(&stdinCopy);
  stdinKept = false;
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

FileId noId() {
  FileId id{};
  id.kind = FileId::NONE;
  return id;
}

// What writing to name reaches: its final path in path (PATH_MAX bytes), and the file there in
// st when exists. 0, or -1 with errno when the path cannot be followed or looked at.
int resolveOutput(const char* name, char* path, struct stat* st, bool* exists) {
  if (finalPath(name, path)) return -1;
  *exists = stat(path, st) == 0;
  return *exists || errno == ENOENT ? 0 : -1;
}

// The file a name stands for, one that may not exist yet included.
FileId nameId(const char* name) {
  char path[PATH_MAX];
  struct stat st;
  bool exists;
  if (resolveOutput(name, path, &st, &exists)) return noId();
  if (exists) return idOf(st);
  // A new file: the same directory and the same name are the same file.
  const size_t d = dirPartLen(path);
  if (strlen(path + d) > NAME_MAX) return noId();
  FileId id{};
  strcpy(id.base, path + d);
  if (d == 0) {
    strcpy(path, ".");
  } else {
    path[d] = '\0';
  }
  if (stat(path, &st) != 0) return noId();
  id.kind = FileId::NEW;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return id;
}

// The file on a standard stream.
FileId streamId(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? idOf(st) : noId();
}

FileId identify(const UserFile& f) {
  if (isStd(f.name)) return streamId(f.role == USER_IN ? 0 : 1);
  if (f.role != USER_IN) return nameId(f.name);
  struct stat st;
  return stat(f.name, &st) == 0 ? idOf(st) : noId();
}

// The registered output that name stands for: the very name registered, or the same file.
Output* findOutput(const char* name) {
  if (outputCnt == 0) return nullptr;
  for (int i = 0; i < outputCnt; ++i)
    if (outputs[i].name == name) return &outputs[i];
  const FileId id = nameId(name);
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
int tempFor(TempFile* temp, char** tempTarget, const char* target, const struct stat* st, int flags, int perm) {
  char dir[PATH_MAX];
  const size_t d = dirPartLen(target);
  memcpy(dir, target, d);
  dir[d] = '\0';
  int fd = makeTemp(dir, target + d, flags, temp);
  if (fd < 0) return -1;
  if (st) {
    writeBehind(fd);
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
  *tempTarget = copyText(target);
  return fd;
}

// Standard output as an output; registered on first use when guardUserFiles did not.
int openStdout(int flags, OutputNeeds needs) {
  if (needs == OUTPUT_STREAM) return dup(1);
  Output* o = nullptr;
  for (int i = 0; i < outputCnt && !o; ++i)
    if (isStd(outputs[i].name)) o = &outputs[i];
  SignalHold hold;
  if (!o) {
    if (outputCnt == MAX_FILE_NAMES) {
      errno = EMFILE;
      return -1;
    }
    o = &outputs[outputCnt++];
    *o = Output{"-", noId(), TempFile{}, nullptr};
    removeAtExitOnce();
  }
  if (o->temp.fd >= 0 || o->temp.name) return reopenTemp(o->temp, flags | O_TRUNC);
  return makeTemp(scratchDir(), getPgmName(), flags, &o->temp);
}

// Copies the whole temporary file to standard output. 0, or -1 with errno.
int copyToStdout(const TempFile& t) {
  const int in = reopenTemp(t, O_RDONLY);
  if (in < 0) return -1;
  int rc = 0;
  // The kernel moves the bytes where it can (to a pipe or a file); a descriptor it will not
  // write to takes them through a buffer.
  bool byKernel = true;
  char* buf = nullptr;
  for (;;) {
    ssize_t n;
    if (byKernel) {
      n = sendfile(1, in, nullptr, 1 << 30);
      if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
        byKernel = false;
        continue;
      }
    } else {
      if (!buf) buf = static_cast<char*>(getBytes(65536));
      n = readFull(in, buf, 65536);
      if (n > 0 && writeFull(1, buf, static_cast<size_t>(n)) != n) n = -1;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      rc = n < 0 ? -1 : 0;
      break;
    }
  }
  const int e = errno;
  if (buf) freeBytes(buf);
  close(in);
  errno = e;
  return rc;
}

// A failure that keepRunFiles reports: the message, the reason, and the code.
int keepFailed(const char* what, const char* name, int err, int code) {
  if (name) Error("%s: %s '%s'\n", getPgmName(), what, name);
  else Error("%s: %s\n", getPgmName(), what);
  errorReason(getPgmName(), err);
  return code;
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
  // process as soon as the handler returns (a fault, as soon as its instruction runs again).
  signal(sig, SIG_DFL);
  raise(sig);
}

void installOne(int sig, const struct sigaction& sa) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void guardUserFiles(const UserFile* files, int n) {
  if (n > MAX_RUN_FILES) n = MAX_RUN_FILES;
  for (int i = 0; i < n; ++i) {
    if (files[i].role == USER_OUT && files[i].name[0] == '\0') {
      Error("%s: Cannot create ''\n", getPgmName());
      ourExit(EXIT_OPEN_OUT);
    }
  }
  FileId ids[MAX_RUN_FILES];
  for (int i = 0; i < n; ++i) ids[i] = identify(files[i]);
  for (int i = 0; i < n; ++i) {
    if (files[i].role == USER_IN) continue;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const bool bothStdout = files[j].role != USER_IN && isStd(files[i].name) && isStd(files[j].name);
      if (!bothStdout && !sameRegularFile(ids[i], ids[j])) continue;
      if (files[j].role == USER_IN) {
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
    known[i] = Known{files[i].name, files[i].role, ids[i]};
    if (files[i].role != USER_OUT || outputCnt == MAX_FILE_NAMES) continue;
    if (isStd(files[i].name)) stdoutData = true;
    outputs[outputCnt++] = Output{files[i].name, isStd(files[i].name) ? noId() : ids[i], TempFile{}, nullptr};
    removeAtExitOnce();
  }
  knownCnt = n;
  guarded = true;
}

void setCommandWords(int n, char* const* w) {
  wordCnt = n;
  words = w;
}

void setStdoutData() { stdoutData = true; }

StdoutUse stdoutUse() {
  if (stdoutData) return STDOUT_DATA;
  if (guarded) return STDOUT_FREE;
  for (int i = 0; i < wordCnt; ++i)
    if (isStd(words[i])) return STDOUT_MAYBE;
  return STDOUT_FREE;
}

const char* runFileNamed(const char* name) {
  const FileId id = nameId(name);
  if (guarded) {
    for (int i = 0; i < knownCnt; ++i)
      if (sameId(known[i].id, id)) return known[i].name;
    return nullptr;
  }
  for (int i = 0; i < wordCnt; ++i) {
    const char* w = words[i];
    if (w[0] == '-' && w[1]) continue;   // an option
    if (isStd(w)) {
      if (sameId(streamId(0), id) || sameId(streamId(1), id)) return w;
    } else if (sameId(nameId(w), id)) {
      return w;
    }
  }
  return nullptr;
}

int openOutput(const char* name, int flags, int perm, OutputNeeds needs) {
  if (isStd(name)) return openStdout(flags, needs);
  Output* o = findOutput(name);
  if (!o) return open(name, flags, perm);
  if (o->temp.fd >= 0 || o->temp.name) return reopenTemp(o->temp, flags | O_TRUNC);   // made once already

  char target[PATH_MAX];
  struct stat st;
  bool exists;
  if (resolveOutput(name, target, &st, &exists)) return -1;
  if (exists && !S_ISREG(st.st_mode)) return openInPlace(name, st, flags, perm, needs);
  if (exists && !mayReplace(target, st)) return -1;

  SignalHold hold;
  return tempFor(&o->temp, &o->target, target, exists ? &st : nullptr, flags, perm);
}

int openStdin(bool positioned) {
  if (!positioned && !stdinKept) return dup(0);
  if (!stdinKept) {
    // Standard input that is a file, read from its start, is read as that file.
    struct stat st;
    if (fstat(0, &st) == 0 && S_ISREG(st.st_mode) && lseek(0, 0, SEEK_CUR) == 0 && access("/proc/self/fd", X_OK) == 0) {
      stdinKept = true;
      return open("/proc/self/fd/0", O_RDONLY);
    }
    int fd;
    {
      SignalHold hold;
      fd = makeTemp(scratchDir(), getPgmName(), O_CLOEXEC, &stdinCopy);
      if (fd < 0) return -1;
      removeAtExitOnce();
    }
    char* buf = static_cast<char*>(getBytes(65536));
    long n;
    while ((n = readAtLeast(0, buf, 1, 65536)) > 0)
      if (writeFull(fd, buf, static_cast<size_t>(n)) != n) break;
    const int e = errno;
    freeBytes(buf);
    close(fd);
    if (n != 0) {
      dropTemp(&stdinCopy);
      forgetTemp(&stdinCopy);
      errno = n > 0 && e == 0 ? ENOSPC : e;
      return -1;
    }
    stdinKept = true;
  }
  if (stdinCopy.fd < 0 && !stdinCopy.name) return open("/proc/self/fd/0", O_RDONLY);
  return reopenTemp(stdinCopy, O_RDONLY);
}

namespace {

// A name for an open descriptor of the run's.
const char* nameOfDescriptor(int fd) {
  static char buf[2][32];
  static int turn = 0;
  char* b = buf[turn ^= 1];
  snprintf(b, sizeof buf[0], "/proc/self/fd/%d", fd);
  return b;
}

}  // namespace

const char* stdinFileName() {
  const int fd = openStdin(true);
  if (fd < 0) return nullptr;
  close(fd);
  if (stdinCopy.name) return stdinCopy.name;
  return stdinCopy.fd >= 0 ? nameOfDescriptor(stdinCopy.fd) : "/proc/self/fd/0";
}

const char* stdoutFileName() {
  const int fd = openStdout(O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, OUTPUT_SEEK);
  if (fd < 0) return nullptr;
  close(fd);
  for (int i = 0; i < outputCnt; ++i) {
    const Output& o = outputs[i];
    if (!isStd(o.name)) continue;
    return o.temp.name ? o.temp.name : nameOfDescriptor(o.temp.fd);
  }
  errno = ENOENT;
  return nullptr;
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
  dropTemp(&e.temp);
  forgetTemp(&e.temp);
  freeText(e.target);
  return tempFor(&e.temp, &e.target, target, exists ? &st : nullptr, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int endReplacement(const char* name, bool keep) {
  const int i = findEntry(ENTRY_REPLACEMENT, name);
  if (i < 0) return 0;
  Entry& e = entries.items[i];
  int rc = 0;
  if (keep && e.target && placeTemp(&e.temp, e.target) != 0) rc = -1;
  const int saved = errno;
  dropTemp(&e.temp);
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
  sigset_t s = heldSignals();
  sigprocmask(SIG_BLOCK, &s, nullptr);
  // Standard output first: it is the likelier to fail (a closed pipe, a full disk), and a run
  // that fails there puts nothing in place.
  for (int i = 0; i < outputCnt; ++i) {
    Output& o = outputs[i];
    if (!isStd(o.name) || (o.temp.fd < 0 && !o.temp.name)) continue;
    if (copyToStdout(o.temp) != 0) {
      if (errno == EPIPE) {
        // Ended as a write to a closed pipe ends any other program, where it was not ignored.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
      }
      return keepFailed("Error writing standard output", nullptr, errno, EXIT_WRITE);
    }
    dropTemp(&o.temp);
    forgetTemp(&o.temp);
  }
  for (int i = 0; i < outputCnt; ++i) {
    Output& o = outputs[i];
    if (isStd(o.name) || (o.temp.fd < 0 && !o.temp.name)) continue;
    if (placeTemp(&o.temp, o.target) != 0) return keepFailed("Cannot put the output in place", o.name, errno, EXIT_OPEN_OUT);
  }
  removeAll(true);
  forgetOutputs();
  for (int i = 0; i < entries.count; ++i) freeEntry(entries.items[i]);
  entries.release();
  setSignalNote(nullptr);
  return 0;
}

void removeRunFiles() {
  removeAll(false);
  forgetOutputs();
  while (entries.count > 0) dropEntry(entries.count - 1);
  setSignalNote(nullptr);
  knownCnt = 0;
  guarded = false;
}

void installRunSignals(bool withInterrupt) {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sa.sa_mask = heldSignals();
  sa.sa_flags = 0;
  for (int sig : ASYNC_ENDINGS)
    if (sig != SIGINT || withInterrupt) installOne(sig, sa);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) installOne(sig, sa);
  for (int sig : FAULT_ENDINGS) installOne(sig, sa);
  signal(SIGXFSZ, SIG_IGN);
}
