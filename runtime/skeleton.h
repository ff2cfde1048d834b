// The skeleton every program's main follows, written once: the start (the program's constants,
// break handler, clock, begin stamp, argument files), the option loop over the expanded
// arguments with the program's file names and the values of its options, the point where the
// work begins, and the end (outputs put in place, end stamp, exit). A program's file holds only
// its options and its work:
//
//   constexpr ProgramInfo SCALEPIC = {
//       .name = "scalepic", .kind = PROGRAM_16BIT, .version = VERSION_IMAGE,
//       .usage = "Usage: scalepic [-r xRes yRes] [-T title] inImgFile outImgFile\n",
//       .required = 2, .files = {FILE_IN, FILE_OUT}, .beginStamp = "resize begin"};
//
//   int main(int argc, char** argv) {
//     startProgram(SCALEPIC, argc, argv);
//     while (char letter = nextOption()) {
//       switch (letter) {
//         case 'r':
//           res = uncheckedResolution();   // a new option: resolutionOption(IMG_MAX_RES)
//           break;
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

#include <cstdint>

#include "runtime/Program.h"
#include "runtime/runFiles.h"

// What a program does with each of its file names, in command-line order. "-" is standard
// input for an input and standard output for an output, in every program (runFiles.h).
enum FileRole {
  FILE_NONE,      // ends the list
  FILE_IN,        // a file the program reads
  FILE_OUT,       // a file the program writes
  FILE_TEXT,      // a positional argument that names no file (umbragen's match text)
  FILE_IN_STD = FILE_IN,    // the same as FILE_IN, from when only some programs took "-"
  FILE_OUT_STD = FILE_OUT   // the same as FILE_OUT
};

// The constants of one program, set once at its start. Written with designated initializers;
// the fields after files may be left out.
struct ProgramInfo {
  const char* name;                  // in its messages, argument files, banner and stamps
  ProgramKind kind;                  // block size, clock, banner platform, break handler
  const char* version;               // VERSION_IMAGE or VERSION_SCENE (version.h)
  const char* usage;                 // the usage text, each line ending in "\n" (usage())
  int required;                      // file names the program cannot do without
  FileRole files[MAX_FILE_NAMES];    // the role of each file name it takes; more are a usage error
  const char* bannerLine = nullptr;  // an extra line of the banner (fusepic's display), or null
  const char* beginStamp = nullptr;  // null: "<name> begin" (scalepic stamps "resize begin")
  const char* endStamp = nullptr;    // null: "<name> end"
  bool listsToStdout = false;        // its data is a listing on standard output (pacdump,
                                     // picinfo): stamps and messages meant for it go to
                                     // standard error
};

// Sets the program's name, constants and usage text, installs the break handler (16-bit
// programs) and the signal path that removes the run's files (runFiles.h), starts the clock,
// prints the begin stamp and expands the argument files. A begin stamp meant for standard
// output waits for the file names while one of the words is "-" (standard output may carry
// the run's data, and then the stamps go to standard error).
void startProgram(const ProgramInfo& info, int argc, char** argv);

// Walks the expanded arguments and returns the letter of the next option: the second
// character of an argument that begins with "-" and has one more; anything after it is
// ignored. Every other argument, a lone "-" included, is the next file name: one more than the
// program takes calls usage. "--" shows the version banner (exit 90); "--help" prints the usage
// text and "--version" the banner on standard output, and the run ends there with 0. At the
// end of the arguments, fewer file names than required call usage; otherwise 0 ends the loop.
char nextOption();

// The k values that follow the current option (or the values of it already taken), taken from
// the arguments; fewer left: "<program>: '<option>' more values expected\n" and usage (exit 90).
// An option may take its values in several calls, of these and of the checked ones below; the
// messages name the option. An option word with more after its letter ("-r100") that takes
// values is remembered: a run that then ends in usage says first that an option's values are
// words of their own, with the option's form from the usage text: "<program>: '-r100': an
// option's values are separate words, as in '-r xRes yRes'\n".
const char* const* optionValues(int k);
inline const char* optionValue() { return optionValues(1)[0]; }

// "<program>: '<option>' unknown option\n" for the current option, and usage (exit 90).
[[noreturn]] void unknownOption();

// ---- Option values ----
//
// Checked values, for every new option. Each takes the current option's next value, as
// optionValue does (a resolution its next two): the whole word is the number, in the range
// given, or the run ends at that option with a message that names it, and usage (exit 90):
//   "<program>: '<option>' takes a whole number from <lo> to <hi>, not '<word>'\n"
//   "<program>: '<option>' takes a number from <lo> to <hi>, not '<word>'\n"
// A whole number is decimal digits with an optional sign: "1e3", "12abc", " 7", "" and
// "4294967297" (outside lo..hi) are refused. A number is what strtod reads wholly, finite.
int32_t intOption(int32_t lo, int32_t hi);
double realOption(double lo, double hi);
// The option's next k values as numbers into out, each checked as realOption checks one.
void realOptions(int k, double lo, double hi, double* out);

// A resolution, "-r xRes yRes" and the like.
struct Resolution {
  int32_t x, y;
};

// Two checked whole numbers, each from 1 to max (IMG_MAX_RES, imageLimits.h, for an image):
// "<program>: '<option>' takes a resolution of 1 to <max> pixels each way, not '<x> <y>'\n".
Resolution resolutionOption(int32_t max);

// Unchecked values, as the options the programs have always had read them, and as their manual
// pages say ("a word that is not a number reads as 0"): the C library's conversions of a
// leading number, the rest of the word ignored. Keep them to those options.
int uncheckedInt(const char* word);         // as atoi: strtol's value cut to an int
int32_t uncheckedInt32(const char* word);   // strtol's value as a 32-bit long holds it
                                            // (held at INT32_MIN and INT32_MAX)
double uncheckedReal(const char* word);     // as strtod
Resolution uncheckedResolution();           // the option's next two values, as uncheckedInt

// Each side from 1 to max.
bool resolutionFits(Resolution r, int32_t max);

// An unchecked resolution, after the option loop: one that does not fit gets
// "<program>: resolution out of range (<x> <y>)\n" and usage (exit 90).
void checkResolution(Resolution r, int32_t max);

// ---- The work ----

// A file the run writes besides its outputs, on its own and whole (the display's screen file,
// through openReplacement): beginWork checks it with the command line's files, so that it is
// none of them. Called before beginWork; the name is copied.
void addSideOutput(const char* name);

// Every option is taken and checked: the run turns to the files. An output that is the same
// file as an input or as another output ends the run here (exit 11), before anything is opened;
// the outputs are registered, so that creating one writes a temporary file that takes its
// place only when the run succeeds (runFiles.h). Returns the file names in command-line order,
// null for those not given.
const char* const* beginWork();

// The run is over, with 0 when it succeeded: puts the outputs in place (the only place that
// does; exit 11 when one cannot, 14 when standard output cannot take its copy), or with any
// other code removes them; frees the argument vector and the records of the run's files,
// prints the end stamp and exits with the code. A failure that ends the run elsewhere goes
// through ourExit alone, which leaves every output path as it was.
[[noreturn]] void endProgram(int code);
