// The skeleton every program's main follows, written once: the start (the program's constants,
// break handler, clock, begin stamp, argument files), the option loop over the expanded
// arguments with the program's file names, the point where the work begins, and the end (end
// stamp, exit). A program's file holds only its options and its work:
//
//   int main(int argc, char** argv) {
//     startProgram(SCALEPIC, argc, argv);
//     while (char letter = nextOption()) {
//       switch (letter) {
//         case 'T':
//           title = optionValue();
//           break;
//         default: unknownOption();
//       }
//     }
//     ...checks of the options...
//     const char* const* name = beginWork();
//     ...the work on name[0] and name[1], ending through ourExit on a failure...
//     endProgram(EXIT_OK);
//   }
#pragma once

#include "runtime/Program.h"

// What a program does with each of its file names, in command-line order.
// "-" is an ordinary name where the program opens its files by name (the image kinds), and
// the standard stream where its reader or writer takes it so (PNG files, packet files).
enum FileRole {
  FILE_NONE,      // ends the list
  FILE_IN,        // a file the program reads
  FILE_OUT,       // a file the program writes
  FILE_IN_STD,    // a file the program reads; "-" is standard input
  FILE_OUT_STD,   // a file the program writes; "-" is standard output
  FILE_TEXT       // a positional argument that names no file (umbragen's match text)
};

constexpr int MAX_FILE_NAMES = 4;

// The constants of one program, set once at its start.
struct ProgramInfo {
  const char* name;                // in its messages, argument files and version banner
  ProgramKind kind;                // block size, clock, banner platform, break handler
  const char* version;             // VERSION_IMAGE or VERSION_SHADOW
  const char* bannerLine;          // an extra line of the banner (fusepic's display), or null
  const char* beginStamp;          // "fusepic begin" (scalepic: "resize begin")
  const char* endStamp;            // "fusepic end"
  void (*usage)();                 // prints the usage lines and exits with 90
  int required;                    // file names the program cannot do without
  FileRole files[MAX_FILE_NAMES];  // the role of each file name it takes; more are a usage error
};

// Sets the program's constants and usage routine, installs the break handler (image
// programs) and the signal path that removes the run's files (runFiles.h), starts the clock,
// prints the begin stamp and expands the argument files.
void startProgram(const ProgramInfo& info, int argc, char** argv);

// Walks the expanded arguments and returns the letter of the next option: the second
// character of an argument that begins with "-" and has one more; anything after it is
// ignored. Every other argument, a lone "-" included, is the next file name: one more than the
// program takes calls usage. "--" shows the version banner (exit 90). At the end of the
// arguments, fewer file names than required call usage; otherwise 0 ends the loop.
char nextOption();

// The k values that follow the current option, taken from the arguments; fewer left:
// "<program>: '<option>' more values expected\n" and usage (exit 90).
const char* const* optionValues(int k);
inline const char* optionValue() { return optionValues(1)[0]; }

// "<program>: '<option>' unknown option\n" for the current option, and usage (exit 90).
[[noreturn]] void unknownOption();

// Every option is taken and checked: the run turns to the files. An output that is the same
// file as an input or as another output ends the run here (exit 11), before anything is opened;
// the outputs are registered, so that creating one writes a temporary file that takes its
// place only when the run succeeds (runFiles.h). Returns the file names in command-line order,
// null for those not given.
const char* const* beginWork();

// The run is over, with 0 when it succeeded: puts the outputs in place, frees the argument
// vector, prints the end stamp and exits with the code. A failure that ends the run elsewhere
// goes through ourExit alone, which leaves every output path as it was.
[[noreturn]] void endProgram(int code);
