// The cap files, anonymous or in their private directory: writing to them a write at a time,
// reading them back, removing them. Named ones and their directory are files of the run
// (runFiles.h): the shared end of every run removes them, a failure or a signal included.
#include "shadow/capFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "packet/Packet.h"
#include "runtime/AccVector.h"
#include "runtime/Error.h"
#include "runtime/open.h"
#include "runtime/ourOpen.h"
#include "runtime/runFiles.h"
#include "runtime/tempFile.h"
#include "shadow/shdRun.h"

namespace {

const char DIR_TEMPLATE[] = "umbragen.XXXXXX";
const char CAP_PREFIX[] = "/CAPTEMP.";

char dirName[sizeof DIR_TEMPLATE];
char whereKept[PATH_MAX + sizeof DIR_TEMPLATE + 2];  // the directory's absolute path, for the message
bool made = false;
bool kept = false;    // made with the debugging level above 0: a failed run keeps it
int fileCount = 0;    // cap files registered with the run's files
AccVector<int> anon;  // anonymous cap files: the run's descriptor of each, by light index
bool writeFailed = false;   // a cap file could not take its bytes

void buildPath(char* buf, int room, int i) { snprintf(buf, static_cast<size_t>(room), "%s%s%d", dirName, CAP_PREFIX, i); }

// A failed run that keeps the directory says where it is (the signal path has its own note).
void onFailedExit() {
  if (made && kept) Error("umbragen: cap files kept in %s\n", whereKept);
}

// Anonymous cap files for the lights from anon.count to count - 1; false, with none of them
// made, where the file system or the limit of open files refuses them.
bool makeAnonymous(int count) {
  const int had = anon.count;
  for (int i = had; i < count; ++i) {
    TempFile t;
    const int fd = makeAnonymousTemp(".", O_CLOEXEC, &t);
    if (fd < 0) {
      while (anon.count > had) close(anon.items[--anon.count]);
      return false;
    }
    close(fd);
    anon.push(t.fd, count);
  }
  return true;
}

// Takes the directory and its files off the run's files; remove: deletes them first.
void endCapDir(bool remove) {
  removeExitHook(onFailedExit);
  writeFailed = false;
  for (int i = 0; i < anon.count; ++i) close(anon.items[i]);
  anon.release();
  if (!made) return;
  char path[sizeof dirName + sizeof CAP_PREFIX + 12];
  for (int i = fileCount - 1; i >= 0; --i) {
    buildPath(path, sizeof path, i);
    if (remove) unlink(path);
    forgetRunFile(path);
  }
  if (remove) rmdir(dirName);
  forgetRunFile(dirName);
  if (kept) setSignalNote(nullptr);
  made = kept = false;
  fileCount = 0;
}

// Makes the directory, once per run; 0, or 1 after "setShdw: couldn't make cap temp
// directory\n".
int makeCapDir() {
  if (made) return 0;
  memcpy(dirName, DIR_TEMPLATE, sizeof DIR_TEMPLATE);
  fileCount = 0;
  if (!mkdtemp(dirName)) {
    const int e = errno;
    Error("setShdw: couldn't make cap temp directory\n");
    errorReason("setShdw", e);
    return 1;
  }
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) snprintf(whereKept, sizeof whereKept, "%s/%s", cwd, dirName);
  else snprintf(whereKept, sizeof whereKept, "%s", dirName);
  made = true;
  kept = shd.debug > 0;
  addRunFile(dirName, true, kept);
  if (kept) {
    char note[sizeof whereKept + 40];
    snprintf(note, sizeof note, "umbragen: cap files kept in %s\n", whereKept);
    setSignalNote(note);
    addExitHook(onFailedExit);
  }
  return 0;
}

// Cap files 0 to count - 1 may exist from now on; they go with the directory.
void noteCapFiles(int count) {
  // Registered after the directory, so that every end removes them before it.
  char path[sizeof dirName + sizeof CAP_PREFIX + 12];
  for (int i = fileCount; i < count; ++i) {
    buildPath(path, sizeof path, i);
    addRunFile(path, false, kept);
  }
  if (count > fileCount) fileCount = count;
}

}  // namespace

void capFileName(int i) { buildPath(shd.capFileNameBuf, CAPFILE_NAME_SIZE, i); }

Stream* openCapWrite(int i) {
  // Anonymous from the start, or named from the start: a run never mixes the two.
  if (shd.initCaps && !made && (shd.debug > 0 || !makeAnonymous(shd.lightKnt))) {
    if (makeCapDir()) ourExit(EXIT_OPEN_OUT);
  }
  if (shd.initCaps && made) noteCapFiles(shd.lightKnt);
  int fd;
  if (!made) {
    // Each write opens the file anew, at its end (emptied while initCaps is set).
    snprintf(shd.capFileNameBuf, CAPFILE_NAME_SIZE, "cap file %d", i);
    fd = i < anon.count ? dup(anon.items[i]) : -1;
    if (fd >= 0 && ((shd.initCaps && ftruncate(fd, 0) != 0) || lseek(fd, 0, SEEK_END) < 0)) {
      close(fd);
      fd = -1;
    }
  } else {
    capFileName(i);
    if (shd.initCaps) {
      fd = ourOpen(shd.capFileNameBuf, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, PERM_RW);
    } else {
      fd = ourOpen(shd.capFileNameBuf, O_WRONLY | O_BINARY, PERM_RW);
      if (fd >= 0 && lseek(fd, 0, SEEK_END) < 0) {
        close(fd);
        fd = -1;
      }
    }
  }
  if (fd < 0) {
    const int e = errno;
    Error("setShdw: couldn't open cap temp file\n");
    errorReason("setShdw", e);
    ourExit(EXIT_OPEN_OUT);
  }
  Stream* s = fOpenStream(fd, STREAM_BUFSIZE, STREAM_WRITE);
  if (!s) {
    // Writing on without a stream would lose the cap polygons.
    Error("setShdw: couldn't open a stream on cap temp file\n");
    close(fd);
    ourExit(EXIT_CAPSTREAM);
  }
  s->name = shd.capFileNameBuf;
  return s;
}

int touchCapFiles() {
  int bad = 0;
  for (int i = 0; i < shd.lightKnt && shd.initCaps; ++i)
    if (closeCapWrite(openCapWrite(i))) bad = 1;
  shd.initCaps = 0;
  if (bad) Error("setShdw: couldn't write cap temp file\n");
  return bad;
}

int closeCapWrite(Stream* s) {
  int fd = s->fd;
  int bad = alignDstStream(s);
  // The last buffer is written here, where a failure can still be told; closing would drop it.
  if (flushStream(s)) bad = 1;
  closeStream(s);
  if (close(fd) != 0) bad = 1;
  if (bad) writeFailed = true;
  return bad;
}

int walkFailureCode(const PacketFilter* pf) {
  const bool outputFailed = pf->dstStream && (pf->dstStream->flags & STREAM_ERROR);
  return outputFailed || writeFailed ? EXIT_WRITE : EXIT_PASS;
}

Stream* openCapRead(int i) {
  int fd;
  if (!made) {
    fd = i < anon.count ? dup(anon.items[i]) : -1;
    if (fd >= 0 && lseek(fd, 0, SEEK_SET) < 0) {
      close(fd);
      fd = -1;
    }
    if (fd < 0) {
      const int e = i < anon.count ? errno : ENOENT;
      Error("Cap file pass 2: couldn't re-open cap temp file\n");
      errorReason("Cap file pass 2", e);
      ourExit(EXIT_OPEN_IN);
    }
  } else {
    capFileName(i);
    fd = openFD(nullptr, shd.capFileNameBuf, O_RDONLY | O_BINARY);
  }
  if (fd < 0) {
    Error("Cap file pass 2: couldn't re-open cap temp file\n");
    ourExit(EXIT_OPEN_IN);
  }
  Stream* s = fOpenStream(fd, STREAM_BUFSIZE, STREAM_READ);
  if (!s) {
    Error("Cap file pass 2: couldn't re-open cap temp file\n");
    close(fd);
    ourExit(EXIT_CAPSTREAM);
  }
  return s;
}

void removeCapFiles() { endCapDir(true); }

void forgetCapFiles() { endCapDir(false); }
