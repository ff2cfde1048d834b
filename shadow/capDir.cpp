// The private directory of the cap files. It and its files are files of the run (runFiles.h):
// the shared end of every run removes them, a failure or a signal included.
#include "shadow/capDir.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/runFiles.h"
#include "shadow/shdRun.h"

namespace {

const char DIR_TEMPLATE[] = "umbragen.XXXXXX";
const char CAP_PREFIX[] = "/CAPTEMP.";

char dirName[sizeof DIR_TEMPLATE];
char whereKept[PATH_MAX + sizeof DIR_TEMPLATE + 2];  // the directory's absolute path, for the message
bool made = false;
bool kept = false;    // made with the debugging level above 0: a failed run keeps it
int fileCount = 0;    // cap files registered with the run's files

void buildPath(char* buf, int room, int i) { snprintf(buf, static_cast<size_t>(room), "%s%s%d", dirName, CAP_PREFIX, i); }

// A failed run that keeps the directory says where it is (the signal path has its own note).
void onFailedExit() {
  if (made && kept) Error("umbragen: cap files kept in %s\n", whereKept);
}

// Takes the directory and its files off the run's files; remove: deletes them first.
void endCapDir(bool remove) {
  removeExitHook(onFailedExit);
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

}  // namespace

int makeCapDir() {
  if (made) return 0;
  memcpy(dirName, DIR_TEMPLATE, sizeof DIR_TEMPLATE);
  fileCount = 0;
  if (!mkdtemp(dirName)) {
    Error("setShdw: couldn't make cap temp directory\n");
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

void capFilePath(char* buf, int room, int i) { buildPath(buf, room, i); }

void noteCapFiles(int count) {
  // Registered after the directory, so that every end removes them before it.
  char path[sizeof dirName + sizeof CAP_PREFIX + 12];
  for (int i = fileCount; i < count; ++i) {
    buildPath(path, sizeof path, i);
    addRunFile(path, false, kept);
  }
  if (count > fileCount) fileCount = count;
}

void removeCapDir() { endCapDir(true); }

void forgetCapDir() { endCapDir(false); }
