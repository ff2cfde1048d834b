// A small program that follows the main skeleton of every tool: begin stamp, argument files,
// options, usage and banner, the work (a file copy), end stamp. The runtime's end-to-end tests
// run it, and it stands in for the programs in a quick check of a new build.
#include <unistd.h>

#include <cstdlib>

#include "runtime/runtimeLib.h"

namespace {

void skelUsage() {
  Error("Usage:   skeltool [options] inFile outFile\n");
  Error("options: [-v value] [-p x y] [-w seconds]\n");
  ourExit(EXIT_USAGE);
}

}  // namespace

int main(int argc, char** argv) {
  setProgram(PROGRAM_IMAGE, skelUsage);
  ourInit();
  initTime();
  stamp("skeltool begin");
  initAtArgs(&argc, &argv, "skeltool", nullptr);

  const char* names[2];
  int nameCnt = 0;
  int waitSecs = 0;
  for (int i = 1; i < argc; ++i) {
    switch (optionLetter(argv[i])) {
      case 0:
        addFileName(names, &nameCnt, 2, argv[i]);
        break;
      case 'v':
        needValues(argc, argv, i, 1);
        Error("value %d\n", atoi(argv[++i]));
        break;
      case 'p':
        needValues(argc, argv, i, 2);
        Error("point %g %g\n", strtod(argv[i + 1], nullptr), strtod(argv[i + 2], nullptr));
        i += 2;
        break;
      case 'w':
        needValues(argc, argv, i, 1);
        waitSecs = atoi(argv[++i]);
        break;
      case '-':
        version("skeltool", "V3.20", nullptr, nullptr, nullptr);
      default:
        unknownOption(argv[i]);
    }
  }
  needFileNames(nameCnt, 2);

  if (waitSecs > 0) {
    Error("waiting\n");
    sleep(static_cast<unsigned>(waitSecs));
  }
  int rc = copyFile(names[0], names[1]);
  if (rc) ourExit(rc);

  freeAtArgs();
  stamp("skeltool end");
  ourExit(EXIT_OK);
}
