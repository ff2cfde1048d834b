// Every program as a part of a pipe and of a script: "-" is standard input or output for every
// file (formats that need positioning go through a private file, invisibly), the programs
// chained by real pipes, stamps and messages kept off a standard output that carries data,
// --help and --version, and the hints for the common mistakes.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/Launch.h"
#include "tests/support/ToolTest.h"
#include "tests/tools/png/PngTestFiles.h"

namespace {

// The date text of a native image header, which two runs a second apart may write differently.
constexpr size_t DATE_AT = 134, DATE_SIZE = 26;

// Bytes to compare: a native image's date blanked.
std::string comparable(std::string bytes) {
  const std::string magic("\x80\xe8\x00\x00", 4);
  if (bytes.size() >= DATE_AT + DATE_SIZE && bytes.compare(0, 4, magic) == 0)
    bytes.replace(DATE_AT, DATE_SIZE, DATE_SIZE, '-');
  return bytes;
}

class Streams : public ::testing::Test {
 protected:
  void SetUp() override {
    writeNativeImage(work.file("in.pic"), fixImage(5, 4, fixPattern(5, 4)));
    writeNativeImage(work.file("fg.pic"), fixImage(3, 2, fixPattern(3, 2, 1)));
    writeFile(work.file("x.png"), pngBytes(patternPng("x", PNG_COLOR_TYPE_RGB_ALPHA, 8, 6, 5)));
    ASSERT_EQ(run(launch({"pic2mip", "in.pic", "mip.pic"})).ending, "exit 0");
    ASSERT_EQ(run(launch({"mkscene", "scene.pac"})).ending, "exit 0");
  }

  struct Result {
    std::string ending, out, err;
  };
  Result run(const Launch& l) {
    Child c = start(work, side, l);
    const int status = finish(c);
    return {ending(status), readFile(c.outFile), readFile(c.errFile)};
  }
  // A run whose standard input is the bytes of file, through a pipe (or the file itself).
  Result runFed(const std::vector<std::string>& args, const std::string& file, bool asPipe,
                const std::vector<std::pair<std::string, std::string>>& env = {}) {
    Launch l = launch(args, env);
    if (!asPipe) {
      l.stdinFile = work.file(file);
      return run(l);
    }
    l.stdinPipe = true;
    Child c = start(work, side, l);
    const std::string bytes = readFile(work.file(file));
    size_t put = 0;
    while (put < bytes.size()) {
      const ssize_t k = write(c.in, bytes.data() + put, bytes.size() - put);
      if (k <= 0) break;
      put += size_t(k);
    }
    const int status = finish(c);
    return {ending(status), readFile(c.outFile), readFile(c.errFile)};
  }

  TempDir work, side;
};

// Each program with "-" for an input (from a pipe and from a file) or an output, against the
// same run on named files: the same bytes, nothing else on the streams, no file left behind.
TEST_F(Streams, DashIsAStandardStreamForEveryFile) {
  struct Case {
    std::vector<std::string> args;   // with "-", and "got" where the output is a file
    std::string input;               // the file fed to standard input, "" none
    std::vector<std::string> ref;    // the same run on files, writing "ref"
  };
  const std::vector<Case> cases = {
      {{"scalepic", "-r", "7", "3", "-", "got"}, "in.pic", {"scalepic", "-r", "7", "3", "in.pic", "ref"}},
      {{"scalepic", "-r", "7", "3", "in.pic", "-"}, "", {"scalepic", "-r", "7", "3", "in.pic", "ref"}},
      {{"scalepic", "-", "-"}, "in.pic", {"scalepic", "in.pic", "ref"}},
      {{"pic2mip", "-", "-"}, "in.pic", {"pic2mip", "in.pic", "ref"}},
      {{"fusepic", "-", "fg.pic", "-"}, "in.pic", {"fusepic", "in.pic", "fg.pic", "ref"}},
      {{"fusepic", "in.pic", "-", "got"}, "fg.pic", {"fusepic", "in.pic", "fg.pic", "ref"}},
      {{"png2pic", "-", "-"}, "x.png", {"png2pic", "x.png", "ref"}},
      {{"png2pic", "-f", "pix", "x.png", "-"}, "", {"png2pic", "-f", "pix", "x.png", "ref"}},
      {{"pic2png", "-", "-"}, "in.pic", {"pic2png", "in.pic", "ref"}},
      // Every level read from standard input, each by an image of its own.
      {{"pic2png", "-a", "-", "got"}, "mip.pic", {"pic2png", "-a", "mip.pic", "ref"}},
      {{"picinfo", "-"}, "mip.pic", {"picinfo", "mip.pic"}},
      {{"mksample", "-r", "8", "8", "-", "b.png"}, "", {"mksample", "-r", "8", "8", "ref", "b.png"}},
      {{"mkscene", "-"}, "", {"mkscene", "ref"}},
      {{"umbragen", "-", "-"}, "scene.pac", {"umbragen", "scene.pac", "ref"}},
      {{"pacdump", "-r", "-"}, "scene.pac", {"pacdump", "-r", "scene.pac"}},
  };
  for (const Case& c : cases) {
    for (bool asPipe : {true, false}) {
      if (c.input.empty() && !asPipe) continue;
      SCOPED_TRACE(testing::PrintToString(c.args) + (asPipe ? " from a pipe" : " from a file"));
      Result ref = run(launch(c.ref));
      ASSERT_EQ(ref.ending, "exit 0") << ref.err;
      const bool listed = c.args[0] == "picinfo" || c.args[0] == "pacdump";
      std::string want = comparable(listed ? ref.out : readFile(work.file("ref")));
      // A listing of an image names it.
      if (const size_t at = want.find("'" + c.input + "'"); listed && at != std::string::npos)
        want.replace(at, c.input.size() + 2, "'-'");
      unlink(work.file("ref").c_str());
      const Listing before = listing(work.path());
      Result r = c.input.empty() ? run(launch(c.args)) : runFed(c.args, c.input, asPipe);
      EXPECT_EQ(r.ending, "exit 0");
      EXPECT_EQ(r.err, "");
      const bool toFile = std::find(c.args.begin(), c.args.end(), "got") != c.args.end();
      EXPECT_EQ(comparable(toFile ? readFile(work.file("got")) : r.out), want);
      unlink(work.file("got").c_str());
      EXPECT_EQ(changes(before, listing(work.path())), "");
    }
  }
}

}  // namespace
