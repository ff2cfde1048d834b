// A call into the model library, shielded: what the library prints is caught and shown
// afterwards as the program's messages, and a crash inside it ends the run with a message.
#pragma once

#include <csignal>
#include <cstdio>

constexpr int CAUGHT_LINES = 20;

// For its lifetime:
//  - standard output (which may carry the program's own output) and standard error (where a
//    line without an end would run into the program's next message) go to an anonymous file;
//    at its end they are given back, and the first CAUGHT_LINES lines caught are shown through
//    Error, each as "<program>: the model library says: <line>\n";
//  - a fault, a stack run out (a structure of the file nested too deep for the library's
//    recursion), an arithmetic fault or an abort ends the run: crashMessage is written to
//    standard error as it was before (a crash leaves no safe way to the message file of the
//    ERROR setting) and the process ends with crashCode. Nothing of the run's outputs is made
//    while the library works, so nothing is left behind;
//  - with cpuSeconds above 0, the library may take that much processor time: a call that goes
//    on longer (a loop on a damaged file) ends the run in the same way with timeMessage.
class LibraryCall {
 public:
  LibraryCall(const char* crashMessage, int crashCode, unsigned cpuSeconds = 0, const char* timeMessage = nullptr);
  ~LibraryCall();
  LibraryCall(const LibraryCall&) = delete;
  LibraryCall& operator=(const LibraryCall&) = delete;

 private:
  FILE* caught_;
  int saved_[2];
  struct sigaction old_[6];
};
