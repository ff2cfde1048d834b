// The main skeleton of every program: start, option loop, option values, file names, end.
#include "runtime/skeleton.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/Timer.h"
#include "runtime/atArgs.h"
#include "runtime/pgmName.h"
#include "runtime/version.h"

namespace {

const ProgramInfo* pgm = nullptr;
int argCnt = 0;
char** args = nullptr;   // the expanded arguments
int pos = 0;             // the argument the option loop is at
int optionAt = 0;        // the current option's argument, whose values pos may have passed
const char* names[MAX_FILE_NAMES + 1];
int nameCnt = 0;
const char* glued = nullptr;   // the first option word with values glued to its letter
char sideNames[MAX_RUN_FILES - MAX_FILE_NAMES][PATH_MAX];
int sideCnt = 0;
char heldStamp[256];           // the begin stamp, while it waits for standard output's use
bool stampHeld = false;

void printHeldStamp() {
  if (!stampHeld) return;
  stampHeld = false;
  printStamp(heldStamp);
}

// The hint before the usage text for an option word such as "-r100".
void gluedNote() {
  if (!glued) return;
  const char letter = glued[1];
  // The option's form in the usage text, "[-r xRes yRes]" or "[-Ff x y]", with its letter alone.
  const char* text = usageText();
  for (const char* p = text ? strstr(text, "[-") : nullptr; p; p = strstr(p + 1, "[-")) {
    const char* letters = p + 2;
    size_t n = 0;
    while (isalpha(static_cast<unsigned char>(letters[n]))) ++n;
    const char* close = strchr(letters, ']');
    if (!close || !memchr(letters, letter, n) || letters[n] != ' ') continue;
    char form[128];
    snprintf(form, sizeof form, "-%c%.*s", letter, static_cast<int>(close - letters - n), letters + n);
    Error("%s: '%s': an option's values are separate words, as in '%s'\n", getPgmName(), glued, form);
    return;
  }
  Error("%s: '%s': an option's values are separate words, after '-%c'\n", getPgmName(), glued, letter);
}

int namesTaken(const ProgramInfo& info) {
  int n = 0;
  while (n < MAX_FILE_NAMES && info.files[n] != FILE_NONE) ++n;
  return n;
}

// The stamp given, or "<name> <what>" in buf.
const char* stampText(const char* given, const char* what, char* buf, size_t room) {
  if (given) return given;
  snprintf(buf, room, "%s %s", pgm->name, what);
  return buf;
}

// The whole word as a decimal integer with an optional sign, in lo..hi.
bool wholeNumber(const char* word, int32_t lo, int32_t hi, int32_t* value) {
  const char* digits = word + (word[0] == '-' || word[0] == '+');
  if (*digits < '0' || *digits > '9') return false;
  char* end;
  errno = 0;
  const long long v = strtoll(word, &end, 10);
  if (*end || errno == ERANGE || v < lo || v > hi) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

void startProgram(const ProgramInfo& info, int argc, char** argv) {
  pgm = &info;
  setPgmName(info.name);
  setProgram(info.kind, info.usage);
  if (info.kind == PROGRAM_16BIT) ourInit();   // a 32-bit program runs without a break handler
  installRunSignals(info.kind != PROGRAM_16BIT);
  initTime();
  if (info.listsToStdout) setStdoutData();
  setCommandWords(argc > 0 ? argc - 1 : 0, argv + (argc > 0));
  char buf[128];
  stampHeld = formatStamp(stampText(info.beginStamp, "begin", buf, sizeof buf), heldStamp, sizeof heldStamp);
  // Until the arguments are expanded, a stamp meant for standard output cannot know whether the
  // run's data will go there; one for standard error goes at once, as it always has.
  if (stampHeld && !stampsToStdout()) printHeldStamp();
  if (stampHeld) addExitHook(printHeldStamp);
  initAtArgs(&argc, &argv, info.name, nullptr);
  argCnt = argc;
  args = argv;
  setCommandWords(argc - 1, argv + 1);
  if (stampHeld && stdoutUse() != STDOUT_MAYBE) {
    removeExitHook(printHeldStamp);
    printHeldStamp();
  }
  pos = optionAt = 0;
  nameCnt = 0;
  glued = nullptr;
  sideCnt = 0;
  setUsageNote(gluedNote);
  for (const char*& n : names) n = nullptr;
}

char nextOption() {
  while (pos + 1 < argCnt) {
    const char* arg = args[++pos];
    if (arg[0] == '-' && arg[1]) {
      if (strcmp(arg, "--help") == 0) {
        if (const char* text = usageText()) fputs(text, stdout);
        endProgram(EXIT_OK);
      }
      if (strcmp(arg, "--version") == 0) {
        printVersion(stdout, pgm->name, pgm->version, pgm->bannerLine);
        endProgram(EXIT_OK);
      }
      if (arg[1] == '-') version(pgm->name, pgm->version, pgm->bannerLine, nullptr, nullptr);
      optionAt = pos;
      return arg[1];
    }
    if (nameCnt >= namesTaken(*pgm)) usage();
    names[nameCnt++] = arg;
  }
  if (nameCnt < pgm->required) usage();
  return 0;
}

const char* const* optionValues(int k) {
  if (k > 0 && !glued && strlen(args[optionAt]) > 2) glued = args[optionAt];
  if (pos + k >= argCnt) moreValuesExpected(args[optionAt]);
  const char* const* values = args + pos + 1;
  pos += k;
  return values;
}

void unknownOption() { unknownOption(args[optionAt]); }

int32_t intOption(int32_t lo, int32_t hi) {
  const char* option = args[optionAt];
  const char* word = optionValue();
  int32_t v;
  if (!wholeNumber(word, lo, hi, &v)) {
    Error("%s: '%s' takes a whole number from %ld to %ld, not '%s'\n", getPgmName(), option,
          static_cast<long>(lo), static_cast<long>(hi), word);
    usage();
  }
  return v;
}

void realOptions(int k, double lo, double hi, double* out) {
  const char* option = args[optionAt];
  const char* const* words = optionValues(k);
  for (int i = 0; i < k; ++i) {
    const char* word = words[i];
    char* end;
    const double v = strtod(word, &end);
    if (isspace(static_cast<unsigned char>(word[0])) || end == word || *end || !std::isfinite(v) || v < lo ||
        v > hi) {
      Error("%s: '%s' takes a number from %g to %g, not '%s'\n", getPgmName(), option, lo, hi, word);
      usage();
    }
    out[i] = v;
  }
}

double realOption(double lo, double hi) {
  double v;
  realOptions(1, lo, hi, &v);
  return v;
}

Resolution resolutionOption(int32_t max) {
  const char* option = args[optionAt];
  const char* const* v = optionValues(2);
  Resolution r;
  if (!wholeNumber(v[0], 1, max, &r.x) || !wholeNumber(v[1], 1, max, &r.y)) {
    Error("%s: '%s' takes a resolution of 1 to %ld pixels each way, not '%s %s'\n", getPgmName(),
          option, static_cast<long>(max), v[0], v[1]);
    usage();
  }
  return r;
}

int uncheckedInt(const char* word) { return static_cast<int>(strtol(word, nullptr, 10)); }

int32_t uncheckedInt32(const char* word) {
  const long v = strtol(word, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

double uncheckedReal(const char* word) { return strtod(word, nullptr); }

Resolution uncheckedResolution() {
  const char* const* v = optionValues(2);
  return Resolution{uncheckedInt(v[0]), uncheckedInt(v[1])};
}

bool resolutionFits(Resolution r, int32_t max) { return r.x >= 1 && r.y >= 1 && r.x <= max && r.y <= max; }

void checkResolution(Resolution r, int32_t max) {
  if (resolutionFits(r, max)) return;
  Error("%s: resolution out of range (%d %d)\n", getPgmName(), r.x, r.y);
  usage();
}

void addSideOutput(const char* name) {
  if (sideCnt == MAX_RUN_FILES - MAX_FILE_NAMES) return;
  snprintf(sideNames[sideCnt++], PATH_MAX, "%s", name);
}

const char* const* beginWork() {
  UserFile files[MAX_RUN_FILES];
  int n = 0;
  for (int i = 0; i < nameCnt; ++i) {
    const FileRole role = pgm->files[i];
    if (role == FILE_TEXT) continue;
    files[n++] = UserFile{names[i], role == FILE_OUT ? USER_OUT : USER_IN};
  }
  for (int i = 0; i < sideCnt; ++i) files[n++] = UserFile{sideNames[i], USER_SIDE_OUT};
  guardUserFiles(files, n);
  setUsageNote(nullptr);
  if (stampHeld) {
    removeExitHook(printHeldStamp);
    printHeldStamp();
  }
  return names;
}

void endProgram(int code) {
  if (code == EXIT_OK) {
    if (int rc = keepRunFiles()) ourExit(rc);
  } else {
    removeRunFiles();
  }
  setCommandWords(0, nullptr);   // they lie in the argument vector
  freeAtArgs();
  char buf[128];
  stamp(stampText(pgm->endStamp, "end", buf, sizeof buf));
  ourExit(code);
}
