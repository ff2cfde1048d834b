// A small program on the main skeleton of every tool: begin stamp, argument files, options
// (unchecked values with -v and -p, checked ones with -n, -f and -r), usage and banner, the work
// (a file copy; -w first waits in a read of standard input until it ends, -W the same with the
// output made, for the tests of interrupted runs), end stamp. The runtime's end-to-end tests run it,
// and it stands in for the programs in a quick check of a new build. Built a second time as
// skelshadow, the shadow generator's kind of program, which takes an optional match text
// after its two file names.
#include <unistd.h>

#include <cstdlib>

#include "runtime/runtimeLib.h"

namespace {

constexpr const char* USAGE =
    "Usage:   skeltool [options] inFile outFile\n"
    "options: [-v value] [-p x y] [-w] [-W]\n"
    "         [-n count] [-f fraction] [-r xRes yRes]\n";

}  // namespace

#ifdef SKEL_SHADOW
constexpr ProgramInfo SKELTOOL = {
    .name = "skeltool", .kind = PROGRAM_32BIT, .version = VERSION_SCENE,
    .usage = USAGE,
    .required = 2, .files = {FILE_IN, FILE_OUT, FILE_TEXT}};
#else
constexpr ProgramInfo SKELTOOL = {
    .name = "skeltool", .kind = PROGRAM_16BIT, .version = VERSION_IMAGE,
    .usage = USAGE,
    .required = 2, .files = {FILE_IN, FILE_OUT}};
#endif

int main(int argc, char** argv) {
  startProgram(SKELTOOL, argc, argv);
  bool wait = false;
  bool outputFirst = false;   // -W: the wait comes with the output made
  while (char letter = nextOption()) {
    switch (letter) {
      case 'v':
        Error("value %d\n", uncheckedInt(optionValue()));
        break;
      case 'p': {
        const char* const* v = optionValues(2);
        Error("point %g %g\n", uncheckedReal(v[0]), uncheckedReal(v[1]));
        break;
      }
      case 'n':
        Error("count %ld\n", static_cast<long>(intOption(0, 9)));
        break;
      case 'f':
        Error("fraction %g\n", realOption(0, 1));
        break;
      case 'r': {
        const Resolution res = resolutionOption(100);
        Error("resolution %ld %ld\n", static_cast<long>(res.x), static_cast<long>(res.y));
        break;
      }
      case 'w':
        wait = true;
        break;
      case 'W':
        wait = outputFirst = true;
        break;
      default:
        unknownOption();
    }
  }

  const char* const* names = beginWork();
  if (names[2]) Error("match %s\n", names[2]);
  if (outputFirst) {
    int fd = ourCreat(names[1]);
    if (fd < 0) ourExit(EXIT_OPEN_OUT);
    close(fd);
  }
  if (wait) {
    // A read is where the programs wait, and where Ctrl-C is taken.
    Error("waiting\n");
    char c;
    while (readFull(0, &c, 1) > 0) {
    }
  }
  int rc = copyFile(names[0], names[1]);
  if (rc) ourExit(rc);
  endProgram(EXIT_OK);
}
