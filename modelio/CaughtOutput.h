// What the import library prints itself while it reads or writes a model: caught, and shown
// afterwards as the program's messages.
#pragma once

#include <cstdio>

// For its lifetime, standard output (which may carry the program's own output) and standard
// error (where a line without an end would run into the program's next message) go to an
// anonymous file. At its end they are given back, and the first CAUGHT_LINES lines caught are
// shown through Error, each as "<program>: the import library says: <line>\n".
class CaughtOutput {
 public:
  CaughtOutput();
  ~CaughtOutput();
  CaughtOutput(const CaughtOutput&) = delete;
  CaughtOutput& operator=(const CaughtOutput&) = delete;

 private:
  FILE* caught_;
  int saved_[2];
};

constexpr int CAUGHT_LINES = 20;
