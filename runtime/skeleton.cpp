// The main skeleton of every program: start, option loop, file names, end.
#include "runtime/skeleton.h"

#include "runtime/Error.h"
#include "runtime/Timer.h"
#include "runtime/atArgs.h"
#include "runtime/runFiles.h"
#include "runtime/version.h"

namespace {

// Carries one run through shared state: startProgram fills it, nextOption and optionValues move
// pos along the arguments while names collects, beginWork passes the names to the same-file guard,
// and endProgram settles the outputs. startProgram must come first, since the others read pgm and
// args.
const ProgramInfo* pgm = nullptr;
int argCnt = 0;
char** args = nullptr;   // the expanded arguments
int pos = 0;             // the argument the option loop is at
// The extra slot keeps a null after the last name even when all MAX_FILE_NAMES are given.
const char* names[MAX_FILE_NAMES + 1];
int nameCnt = 0;

int namesTaken(const ProgramInfo& info) {
  int n = 0;
  while (n < MAX_FILE_NAMES && info.files[n] != FILE_NONE) ++n;
  return n;
}

}  // namespace

void startProgram(const ProgramInfo& info, int argc, char** argv) {
  pgm = &info;
  setProgram(info.kind, info.usage);
  if (info.kind == PROGRAM_IMAGE) ourInit();   // umbragen runs without a break handler
  installRunSignals(info.kind != PROGRAM_IMAGE);
  initTime();
  stamp(info.beginStamp);
  initAtArgs(&argc, &argv, info.name, nullptr);
  argCnt = argc;
  args = argv;
  pos = 0;
  nameCnt = 0;
  for (const char*& n : names) n = nullptr;
}

char nextOption() {
  while (pos + 1 < argCnt) {
    const char* arg = args[++pos];
    if (arg[0] == '-' && arg[1]) {
      if (arg[1] == '-') version(pgm->name, pgm->version, pgm->bannerLine, nullptr, nullptr);
      return arg[1];
    }
    if (nameCnt >= namesTaken(*pgm)) usage();
    names[nameCnt++] = arg;
  }
  if (nameCnt < pgm->required) usage();
  return 0;
}

const char* const* optionValues(int k) {
  // With argCnt 5 and pos 3, k = 1 returns args + 4, but k = 2 gives 5 >= 5 and is refused.
  if (pos + k >= argCnt) moreValuesExpected(args[pos]);
  const char* const* values = args + pos + 1;
  pos += k;
  return values;
}

void unknownOption() { unknownOption(args[pos]); }

const char* const* beginWork() {
  UserFile files[MAX_FILE_NAMES];
  int n = 0;
  for (int i = 0; i < nameCnt; ++i) {
    const FileRole role = pgm->files[i];
    // Skipping here lets n fall behind i, so files has no gaps.
    if (role == FILE_TEXT) continue;
    const bool out = role == FILE_OUT || role == FILE_OUT_STD;
    files[n++] = UserFile{names[i], out, role == FILE_IN_STD || role == FILE_OUT_STD};
  }
  guardUserFiles(files, n);
  return names;
}

void endProgram(int code) {
  // Runs before the end stamp, so a failed rename exits with EXIT_OPEN_OUT and no stamp.
  if (code == EXIT_OK && keepRunFiles()) ourExit(EXIT_OPEN_OUT);
  freeAtArgs();
  stamp(pgm->endStamp);
  ourExit(code);
}
