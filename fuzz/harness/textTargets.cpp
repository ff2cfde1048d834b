// The text inputs of the tools: argument files, the settings file and "display.par".
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/DispParams.h"
#include "fuzz/harness/Targets.h"
#include "runtime/atArgs.h"
#include "runtime/getArgs.h"
#include "runtime/ourGetEnv.h"

namespace fuzzh {

namespace {

// A word of a tokenized line: cut in place, so it lies inside the line and ends there.
void checkWords(const std::string& line, char** words, int n, int max) {
  // The range of n is checked first because words[n] is read next. The callers' arrays have max +
  // 1 entries, so n equal to max still lands on the entry for the null.
  if (n < 0 || n > max) finding("%d words of at most %d", n, max);
  if (words[n]) finding("no null after the last word");
  const char* begin = line.data();
  // The caller has pushed a zero byte onto the line, so end lies past that byte and the last
  // word's terminator counts as inside: "a,b" has a size of 4 here.
  const char* end = begin + line.size();
  for (int i = 0; i < n; ++i) {
    if (!words[i] || words[i] < begin || words[i] >= end) finding("word %d outside its line", i);
    if (!memchr(words[i], 0, static_cast<size_t>(end - words[i]))) finding("word %d not cut", i);
  }
}

void tokenize(std::string_view text) {
  constexpr int MAX = 12;
  std::string line(text);
  line.push_back(0);
  char* words[MAX + 1];
  int n = getArgv(line.data(), MAX, words);
  checkWords(line, words, n, MAX);
  // The first split wrote its zeros into the line, so the text is copied afresh before getArgw
  // cuts it at other separators.
  line.assign(text);
  line.push_back(0);
  n = getArgw(line.data(), MAX, words, ",;= \t");
  checkWords(line, words, n, MAX);
}

}  // namespace

void cleanArgFiles() { freeAtArgs(); }

void fuzzArgFiles(const uint8_t* data, size_t size) {
  static const char* const NAMES[] = {"a", "b", "c"};
  for (const char* n : NAMES) dropFile(n);
  if (size < 1) return;
  const uint8_t ctl = data[0];
  auto parts = splitInput(data + 1, size - 1, FILE_SEP, 3);
  for (size_t i = 0; i < parts.size(); ++i) {
    // Names stay inside the directory: no path, no name of dots.
    std::string file(parts[i]);
    // "../a" becomes "___a". Only the file's copy is altered; tokenize gets the part as it came.
    for (char& c : file)
      if (c == '/' || c == '.') c = '_';
    putFile(NAMES[i], file);
    if (i == 0) tokenize(parts[i]);
  }

  char prog[] = "fuzzprog", one[] = "one", at[] = "-@", a[] = "a", two[] = "two", x[] = "x";
  std::vector<char*> args = {prog, one, at, a, two};
  if (ctl & 2) args.push_back(at);            // "-@" without a name: the usage text
  if (ctl & 4) args.insert(args.begin() + 1, x);
  // Count and pointer are taken after the inserts, which may move the vector's storage. With ctl 4
  // the count is 6: fuzzprog x one -@ a two.
  int argc = static_cast<int>(args.size());
  char** argv = args.data();
  initAtArgs(&argc, &argv, "fuzzprog", (ctl & 1) ? "c" : nullptr);
  if (argc < 1 || argv[0] != prog) finding("the expanded command line lost its program name");
  if (getArgv0Name() != prog) finding("getArgv0Name is not entry 0");
  // The added sizeof prog, 9 bytes, leaves room for the fixed words when the input is tiny: at
  // size 1 the limit is 10, and "fuzzprog" has 8 characters.
  for (int i = 0; i < argc; ++i)
    if (!argv[i] || strlen(argv[i]) > size + sizeof prog) finding("argument %d is no word", i);
  freeAtArgs();
}

void fuzzSettings(const uint8_t* data, size_t size) {
  static const char* const NAMES[] = {"ERROR", "STAMP", "PRMSPATH", "PACPATH", "WINDOW_KORV", "x"};
  static bool cleared = false;
  if (!cleared) {
    // The environment wins over the file: the names must come from the file here.
    for (const char* n : NAMES) unsetenv(n);
    cleared = true;
  }
  putFile("korv.env", std::string_view(reinterpret_cast<const char*>(data), size));
  for (const char* name : NAMES) {
    const char* v = ourGetEnv(name);
    if (!v) continue;
    // The bounded length keeps a value without a terminator from being read on and on; 127
    // characters is the longest that passes.
    size_t n = strnlen(v, 128);
    if (n >= 128) finding("the value of %s runs past its line", name);
    if (memchr(v, '\n', n)) finding("the value of %s holds a line feed", name);
    if (n > 0 && isspace(static_cast<unsigned char>(v[0])) && v[0] != '\n')
      finding("the value of %s begins with white space", name);
  }
  if (ourGetEnv(nullptr)) finding("a null name has a value");
  // The fuzzed file may itself define this name, so only null is ruled out and a value other than
  // "dflt" is accepted.
  const char* d = getDefault("KORV_FUZZ_NONE", "dflt");
  if (!d) finding("getDefault gave null");
}

void fuzzDispParams(const uint8_t* data, size_t size) {
  if (size < 1) return;
  // Byte 0: the file in the current directory, or only in the PRMSPATH directory.
  const char* here = (data[0] & 1) ? "prms/display.par" : "display.par";
  // A copy left in the other place by an earlier input could otherwise be read instead of this
  // one.
  dropFile((data[0] & 1) ? "display.par" : "prms/display.par");
  putFile(here, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  Display d{};
  d.window = DispArea{640, 480, 0, 0, 639, 479, 4.0f, 3.0f};
  d.shrink = 2;
  DispParams p{};
  getDispParams(&d, &p);
  if (p.shrinkfactor < 0 || p.shrinkfactor > 13) finding("shrink factor %d", p.shrinkfactor);
  if (p.filtertype < -1 || p.filtertype > 4) finding("filter type %d", p.filtertype);
  if (!p.diskname || strnlen(p.diskname, 100) >= 100) finding("the disk name overruns its buffer");
  for (int16_t f : {p.screenflag, p.diskflag, p.reconsflag, p.ditherflag})
    if (f != 0 && f != 1) finding("a switch of value %d", f);
  // getDispParams fills both structures, and these five values must agree whether they came from
  // the file or not.
  if (d.window.xres != p.screenxres || d.window.yres != p.screenyres ||
      d.window.xoff != p.screenxoffset || d.window.yoff != p.screenyoffset || d.shrink != p.shrinkfactor)
    finding("the display's window is not the parameters'");
}

}  // namespace fuzzh
