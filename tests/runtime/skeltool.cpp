// A small program on the main skeleton of every tool: begin stamp, argument files, options,
// usage and banner, the work (a file copy; -W makes the output before the wait, for the tests of
// interrupted runs), end stamp. The runtime's end-to-end tests run it,
// and it stands in for the programs in a quick check of a new build. Built a second time as
// skelshadow, the shadow generator's kind of program, which takes an optional match text
// after its two file names.
#include <unistd.h>

#include <cstdlib>

#include "runtime/runtimeLib.h"

namespace {

void skelUsage() {
  Error("Usage:   skeltool [options] inFile outFile\n");
  Error("options: [-v value] [-p x y] [-w seconds] [-W seconds]\n");
  ourExit(EXIT_USAGE);
}

}  // namespace

#ifdef SKEL_SHADOW
constexpr ProgramInfo SKELTOOL = {"skeltool", PROGRAM_SHADOW, VERSION_SHADOW, nullptr,
                                   "skeltool begin", "skeltool end", skelUsage,
                                   2, {FILE_IN, FILE_OUT, FILE_TEXT}};
#else
constexpr ProgramInfo SKELTOOL = {"skeltool", PROGRAM_IMAGE, VERSION_IMAGE, nullptr,
                                   "skeltool begin", "skeltool end", skelUsage,
                                   2, {FILE_IN, FILE_OUT}};
#endif

int main(int argc, char** argv) {
  startProgram(SKELTOOL, argc, argv);
  int waitSecs = 0;
  bool outputFirst = false;   // -W: the wait comes with the output made
  while (char letter = nextOption()) {
    switch (letter) {
      case 'v':
        Error("value %d\n", atoi(optionValue()));
        break;
      case 'p': {
        const char* const* v = optionValues(2);
        Error("point %g %g\n", strtod(v[0], nullptr), strtod(v[1], nullptr));
        break;
      }
      case 'w':
        waitSecs = atoi(optionValue());
        break;
      case 'W':
        waitSecs = atoi(optionValue());
        outputFirst = true;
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
  if (waitSecs > 0) {
    Error("waiting\n");
    sleep(static_cast<unsigned>(waitSecs));
  }
  int rc = copyFile(names[0], names[1]);
  if (rc) ourExit(rc);
  endProgram(EXIT_OK);
}
