// Messages, exit codes and the end of a run.
#pragma once

#include <cstdarg>
#include <cstdio>

// Exit codes; the same class of failure has the same code in every program.
enum ExitCode {
  EXIT_OK = 0,
  EXIT_RESOURCE = 1,      // memory, block size, stream I/O, error file
  EXIT_NOBREAK = 8,       // break handler cannot be installed
  EXIT_BREAK = 9,         // the user interrupted the run
  EXIT_OPEN_IN = 10,      // an input file cannot be opened
  EXIT_OPEN_OUT = 11,     // an output file cannot be created
  EXIT_READ = 13,         // read error on an input
  EXIT_WRITE = 14,        // write error on an output
  EXIT_CAPSTREAM = 33,    // umbragen: no stream over a cap file
  EXIT_FILTER = 34,       // umbragen: the packet filter cannot be made
  EXIT_PASS = 35,         // umbragen: filtering a pass failed
  EXIT_ATTRTYPE = 52,     // unsupported attribute type, or an attribute index that does not resolve
  EXIT_NOCAMERA = 56,     // umbragen: no camera
  EXIT_NOLIGHT = 57,      // umbragen: no light list
  EXIT_UNDEFMTH = 62,     // a display method the display does not provide
  EXIT_USAGE = 90,        // usage text shown
  EXIT_GEOMETRY = 91,     // geometry error
  EXIT_DISPLAY = 92,      // display cannot be opened
  EXIT_BADPASS = 127      // umbragen: illegal pass number
};

// Writes one message to the destination chosen by the ERROR setting on the first call:
// standard error (unset or "STDERR"), standard output ("STDOUT") or a file, which the first
// message empties and every message reopens, appends to and closes. errno is preserved.
// A message file that is one of the run's files (runFileNamed, runFiles.h) is never written:
// the messages stay on standard error, after one line that says why; a message meant for
// standard output goes to standard error while standard output carries the run's data.
// Conversions: d c o u x (int), ld lu lx ... (long), e f g (double), s (string).
void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The second line of a message that reports a failed open, create, read or write: the system's
// reason for err, "<who>: <reason>\n", or "<who>: '<file>': <reason>\n" where the first line
// does not name the file. Nothing for err 0 without a file (a file shorter than it says
// is a damaged file, not a failed call); with a file, "nothing was written" stands for it.
void errorReason(const char* who, int err, const char* file = nullptr);

// Prints a format with a collected argument list, one conversion per segment.
void fprintv(FILE* stream, const char* format, va_list args);

// Returns the end of the next format segment starting at pos and stores its argument type:
// 'i' (int), 'l' (long), 'f' (double), 's' (string) or 0 (no conversion).
const char* parseFmt(const char* pos, char* type);

// Ends the process: runs the registered exit hooks (last registered first), then exits with
// the code. The files the run made and did not keep are removed on the way out (runFiles.h):
// outputs take their place only at the end of a run that succeeded (endProgram, skeleton.h), so
// any other end, ourExit(0) alone included, leaves every output path as it was.
[[noreturn]] void ourExit(int code);

// Registers something that must happen before the process ends through ourExit, such as
// releasing a display. A hook runs at most once. At most 8 hooks.
void addExitHook(void (*hook)());
void removeExitHook(void (*hook)());

// Installs the break handler: SIGINT ignores further interrupts and ends the run with 9.
void ourInit();

// The program's usage text (its lines, each ending in "\n"), set at start-up (setProgram);
// usage() prints it through Error and ends the run with 90. Without a text it only exits.
// A note, when one is set, comes before the text (the skeleton's hint for an option whose
// values were glued to it).
void setUsage(const char* text);
const char* usageText();
void setUsageNote(void (*note)());
[[noreturn]] void usage();

// "<program>: '<arg>' more values expected\n" and usage(); "... unknown option" likewise.
// The program name is getPgmName's (pgmName.h).
[[noreturn]] void moreValuesExpected(const char* arg);
[[noreturn]] void unknownOption(const char* arg);
