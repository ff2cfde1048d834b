// Calls into the model library: its printing caught, its crashes ended with a message.
#include "modelio/LibraryCall.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstring>

#include "runtime/Error.h"
#include "runtime/pgmName.h"

namespace {

constexpr int CRASH_SIGNALS[5] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What the crash handler writes, and where: set before the library is called, read only by the
// handler, which runs on a stack of its own (the library's may be the one that ran out).
const char* crashText = nullptr;
const char* timeText = nullptr;
int crashFd = 2;
int crashExit = 1;
alignas(16) char crashStack[64 * 1024];

void onCrash(int sig) {
  const char* text = sig == SIGPROF ? timeText : crashText;
  if (text) {
    const ssize_t w = write(crashFd, text, strlen(text));
    (void)w;
  }
  _exit(crashExit);
}

}  // namespace

LibraryCall::LibraryCall(const char* crashMessage, int crashCode, unsigned cpuSeconds, const char* timeMessage) {
  fflush(stdout);
  fflush(stderr);
  // Without an anonymous file the library's lines go where they would have gone.
  caught_ = tmpfile();
  for (int fd = 1; fd <= 2; ++fd) {
    saved_[fd - 1] = caught_ ? dup(fd) : -1;
    if (saved_[fd - 1] >= 0) dup2(fileno(caught_), fd);
  }
  crashText = crashMessage;
  timeText = timeMessage;
  crashFd = saved_[1] >= 0 ? saved_[1] : 2;
  crashExit = crashCode;
  stack_t ss{};
  ss.ss_sp = crashStack;
  ss.ss_size = sizeof crashStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa{};
  sa.sa_handler = onCrash;
  sa.sa_flags = SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < 5; ++i) sigaction(CRASH_SIGNALS[i], &sa, &old_[i]);
  sigaction(SIGPROF, &sa, &old_[5]);
  itimerval limit{};
  limit.it_value.tv_sec = cpuSeconds;
  setitimer(ITIMER_PROF, &limit, nullptr);
}

LibraryCall::~LibraryCall() {
  const itimerval none{};
  setitimer(ITIMER_PROF, &none, nullptr);
  for (int i = 0; i < 5; ++i) sigaction(CRASH_SIGNALS[i], &old_[i], nullptr);
  sigaction(SIGPROF, &old_[5], nullptr);
  crashText = timeText = nullptr;
  fflush(stdout);
  fflush(stderr);
  for (int fd = 1; fd <= 2; ++fd) {
    if (saved_[fd - 1] < 0) continue;
    dup2(saved_[fd - 1], fd);
    close(saved_[fd - 1]);
  }
  if (!caught_) return;
  rewind(caught_);
  char line[512];
  for (int n = 0; n < CAUGHT_LINES && fgets(line, sizeof line, caught_); ++n) {
    const size_t len = strlen(line);
    Error("%s: the model library says: %s%s", getPgmName(), line, len > 0 && line[len - 1] == '\n' ? "" : "\n");
  }
  fclose(caught_);
}
