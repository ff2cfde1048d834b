// Runs of the built programs started by hand, for what the common runner does not do: standard
// input and output on files or pipes, a file-size limit, signals sent during the run; and the
// listings of a directory that show whether a run left the user's files as they were.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Subprocess.h"

// What a directory holds: each name with its kind, mode and bytes (a file), its target (a
// link) or its device number.
using Listing = std::map<std::string, std::string>;
Listing listing(const std::string& dir);

// The differences between two listings, by name, for a readable failure ("" when none).
std::string changes(const Listing& before, const Listing& after);

// A hidden temporary file of a run: ".<name>.XXXXXX.tmp".
bool isTemporary(const std::string& name);

struct Launch {
  std::vector<std::string> args;                         // the program's name first
  std::vector<std::pair<std::string, std::string>> env;  // besides PATH and the sanitizers'
  std::string stdinFile;                                 // "" : an empty pipe
  bool stdinPipe = false;                                // a pipe the test writes and holds open
  std::string stdoutFile;                                // written from its start; "" : a file
                                                         // beside the standard error
  long fileLimit = -1;                                   // RLIMIT_FSIZE in bytes
};

Launch launch(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {});

struct Child {
  int pid = -1;
  int in = -1;                     // the write end of a held standard input
  std::string errFile, outFile;
};

// Starts l in the directory work; its standard error and output (unless given) go to files in
// side.
Child start(const TempDir& work, const TempDir& side, const Launch& l);

// The wait status, or -1 when the run had to be killed after a minute (a hang).
int finish(Child& c);

// How a run ended, as a text: "exit 11", "signal 15", or "hang".
std::string ending(int status);

// Whether the running child has made its temporary output in dir yet: an anonymous file open
// there, or a hidden temporary file. false when it ended first (c.pid is then -1) or after a
// minute.
bool waitUntilWriting(const TempDir& work, Child& c);
