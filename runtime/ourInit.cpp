// The break handler of the image programs: Ctrl-C ends the run with 9.
#include <signal.h>

#include "runtime/Error.h"
#include "runtime/fullIO.h"

namespace {

void breakHandler(int) {
  signal(SIGINT, SIG_IGN);   // a second Ctrl-C during the exit does nothing
  ourExit(EXIT_BREAK);
}

}  // namespace

void ourInit() {
  struct sigaction sa {};
  sa.sa_handler = breakHandler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  if (sigaction(SIGINT, &sa, nullptr) != 0) {
    Error("ourInit: Couldn't initialize interrupt handler\n");
    ourExit(EXIT_NOBREAK);
  }
  holdBreaksOutsideTransfers();
}
