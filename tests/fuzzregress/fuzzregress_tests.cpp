// Inputs on which the fuzzers once found a fault, each run through the code of its fuzz target
// in a child process, as a program would run it: the run must end with the exit code the input
// calls for, keep its accounted memory within what the input can justify, and leave no
// sanitizer report (under the sanitizers a report ends the child before the end marker, or
// changes its exit code).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/harness/Targets.h"
#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "tests/support/Subprocess.h"

namespace {

struct Kept {
  const char* target;   // fuzz target the input belongs to
  const char* file;     // under tests/fuzzregress/inputs
  int exitCode;         // how the run ends: 0 when the target returns
  int32_t maxBytes;     // most accounted bytes the run may hold at once
  const char* fault;    // what went wrong before the fix
  const char* setting;  // a setting of the run, "NAME=value", or null
};

const Kept KEPT[] = {
    // With the memory limit of interlaced files raised above its 2 GB, only the rows made as
    // the data arrives keep the memory down; without, the limit refuses it.
    {"png", "png/interlaced-cut-large", EXIT_READ, 4 << 20,
     "an interlaced file of 75 bytes claiming 16000 x 32000 pixels took 2 GB of rows before its "
     "data ran out", "PNGMEM_KORV=4096"},
    {"png", "png/interlaced-cut-large", EXIT_RESOURCE, 4 << 20,
     "the same file, refused for the memory it claims", nullptr},
    {"png", "png/text-chunk-length-2gb", EXIT_READ, 4 << 20,
     "a text chunk whose length read 1.9 GB made libpng take a block of that size before "
     "finding the data missing", nullptr},
    {"render", "render/outline-from-far-beyond", 0, 4 << 20,
     "the outline of a shadow polygon with corners some 10^33 away was cut to the picture in double "
     "precision, ended 3.6e16 pixels below it, and that was converted to int", nullptr},
};

void PrintTo(const Kept& k, std::ostream* os) { *os << k.target << " input " << k.file; }

int32_t peakLimit = 0;

// The last exit hook: the end marker, after the check of the peak of accounted memory.
void endOfRun() {
  if (highCnt > peakLimit) {
    fprintf(stderr, "fuzzregress: %ld accounted bytes at the peak, more than %ld\n",
            static_cast<long>(highCnt), static_cast<long>(peakLimit));
    fflush(stderr);
    _exit(70);
  }
  fprintf(stderr, "fuzzregress: end\n");
  fflush(stderr);
}

// Runs in the child of the death test and does not return.
void runKept(const fuzzh::Target& t, const Kept& k, const std::string& bytes, const std::string& dir) {
  if (k.setting) putenv(const_cast<char*>(k.setting));
  fuzzh::setUp(t.kind, dir.c_str());
  peakLimit = k.maxBytes;
  highCnt = byteCnt;
  addExitHook(endOfRun);
  const int32_t before = byteCnt;
  t.body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (byteCnt != before) {
    fprintf(stderr, "fuzzregress: %ld accounted bytes kept\n", static_cast<long>(byteCnt - before));
    fflush(stderr);
    _exit(71);
  }
  ourExit(EXIT_OK);
}

class FuzzRegress : public testing::TestWithParam<Kept> {};

TEST_P(FuzzRegress, EndsCleanly) {
  const Kept& k = GetParam();
  const fuzzh::Target* t = fuzzh::findTarget(k.target);
  ASSERT_NE(t, nullptr) << k.target;
  const std::string bytes = readFile(std::string(FUZZREGRESS_INPUTS) + "/" + k.file);
  ASSERT_FALSE(bytes.empty()) << k.file;
  TempDir dir;
  EXPECT_EXIT(runKept(*t, k, bytes, dir.path()), testing::ExitedWithCode(k.exitCode), "fuzzregress: end")
      << k.file << ": " << k.fault;
}

std::string caseName(const testing::TestParamInfo<Kept>& info) {
  std::string n = info.param.file;
  if (info.param.setting) n += std::string("_") + info.param.setting;
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegress, testing::ValuesIn(KEPT), caseName);

}  // namespace
