// The break handler of the image programs: Ctrl-C ends the run with 9.
#include <signal.h>

#include "runtime/Error.h"
#include "runtime/fullIO.h"

namespace {

void breakHandler(int) {
  if (!breakMayEndHere()) return;
  signal(SIGINT, SIG_IGN);   // a second Ctrl-C during the exit does nothing
  ourExit(EXIT_BREAK);
}

}  // namespace

void ourInit() {
  struct sigaction sa {};
  sa.sa_handler = breakHandler;
  sigemptyset(&sa.sa_mask);
  // A Ctrl-C outside the transfers only leaves a note: the call it met goes on as if it had not
  // come (a wait for a FIFO's other end, say), and the next transfer ends the run.
  sa.sa_flags = SA_RESTART;
  if (sigaction(SIGINT, &sa, nullptr) != 0) {
    Error("ourInit: Couldn't initialize interrupt handler\n");
    ourExit(EXIT_NOBREAK);
  }
  holdBreaksOutsideTransfers();
}
