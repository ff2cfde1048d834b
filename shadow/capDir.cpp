// The private directory of the cap files, and its removal on every end of the run.
#include "shadow/capDir.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "runtime/Error.h"
#include "shadow/shdRun.h"

namespace {

const char DIR_TEMPLATE[] = "umbragen.XXXXXX";
const char CAP_PREFIX[] = "/CAPTEMP.";

char dirName[sizeof DIR_TEMPLATE];
char whereKept[PATH_MAX + sizeof DIR_TEMPLATE + 2];  // the directory's absolute path, for the message
volatile sig_atomic_t made = 0;
volatile sig_atomic_t fileCount = 0;
bool handlersOn = false;

// The signals that end a run by default; each removes the directory first.
const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

// Builds "<dir>/CAPTEMP.<i>" with nothing but byte copies, so that the signal handler can use it.
void buildPath(char* buf, int room, int i) {
  char digits[12];
  int n = 0;
  unsigned v = static_cast<unsigned>(i);
  do digits[n++] = static_cast<char>('0' + v % 10);
  while ((v /= 10) != 0);
  int k = 0;
  for (const char* p = dirName; *p && k < room - 1; ++p) buf[k++] = *p;
  for (const char* p = CAP_PREFIX; *p && k < room - 1; ++p) buf[k++] = *p;
  while (n > 0 && k < room - 1) buf[k++] = digits[--n];
  buf[k] = 0;
}

void removeAll() {
  char path[sizeof dirName + sizeof CAP_PREFIX + 12];
  for (int i = 0; i < fileCount; ++i) {
    buildPath(path, sizeof path, i);
    unlink(path);
  }
  rmdir(dirName);
}

void writeStderr(const char* s) {
  size_t n = strlen(s);
  while (n > 0) {
    ssize_t k = write(2, s, n);
    if (k <= 0) return;
    s += k;
    n -= static_cast<size_t>(k);
  }
}

// An ending signal: the directory goes (or is kept and named), then the signal's own default
// action ends the process when the handler returns (SA_RESETHAND).
void onSignal(int sig) {
  if (made) {
    if (shd.debug > 0) {
      writeStderr("umbragen: cap files kept in ");
      writeStderr(whereKept);
      writeStderr("\n");
    } else {
      removeAll();
    }
    made = 0;
  }
  raise(sig);
}

// Every end through ourExit other than success: the driver takes this hook off before it ends a
// run that succeeded.
void onFailedExit() {
  if (!made) return;
  if (shd.debug > 0) Error("umbragen: cap files kept in %s\n", whereKept);
  else removeAll();
  made = 0;
}

void installHandlers() {
  if (handlersOn) return;
  handlersOn = true;
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = onSignal;
  sa.sa_flags = SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : ENDING_SIGNALS) {
    struct sigaction old;
    // A signal the caller ignores (nohup, a shell's background job) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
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
  if (getcwd(cwd, sizeof cwd)) {
    size_t n = strlen(cwd);
    memcpy(whereKept, cwd, n);
    whereKept[n] = '/';
    memcpy(whereKept + n + 1, dirName, sizeof dirName);
  } else {
    memcpy(whereKept, dirName, sizeof dirName);
  }
  installHandlers();
  addExitHook(onFailedExit);
  made = 1;
  return 0;
}

void capFilePath(char* buf, int room, int i) { buildPath(buf, room, i); }

void noteCapFiles(int count) { fileCount = count; }

void removeCapDir() {
  removeExitHook(onFailedExit);
  if (!made) return;
  removeAll();
  made = 0;
}

void forgetCapDir() {
  removeExitHook(onFailedExit);
  made = 0;
  fileCount = 0;
}
