// Every program as a part of a pipe and of a script: "-" is standard input or output for every
// file (formats that need positioning go through a private file, invisibly), the programs
// chained by real pipes, stamps and messages kept off a standard output that carries data,
// --help and --version, and the hints for the common mistakes.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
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
    writeFile(work.file("x.png"), pngBytes(patternPng("x", PNG_COLOR_TYPE_RGB_ALPHA, 8, 30, 20)));
    ASSERT_EQ(run(launch({"pic2mip", "in.pic", "mip.pic"})).ending, "exit 0");
    ASSERT_EQ(run(launch({"mkscene", "scene.pac"})).ending, "exit 0");
    ASSERT_EQ(run(launch({"pac2mesh", "scene.pac", "scene.obj"})).ending, "exit 0");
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
      // The scene read three times over, from standard input too.
      {{"pac2pic", "-", "-"}, "scene.pac", {"pac2pic", "scene.pac", "ref"}},
      {{"pac2mesh", "-f", "obj", "-", "-"}, "scene.pac", {"pac2mesh", "-f", "obj", "scene.pac", "ref"}},
      {{"mesh2pac", "-", "-"}, "scene.obj", {"mesh2pac", "scene.obj", "ref"}},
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

// The programs chained by real pipes, each with a pipe on both sides: the same bytes as the
// runs on files, and nothing on standard error.
TEST_F(Streams, APipelineOfThePrograms) {
  struct Case {
    std::string pipeline;               // run by bash, the programs on the PATH
    std::vector<std::vector<std::string>> steps;   // the same on files, the last writing "ref"
  };
  const std::vector<Case> cases = {
      {"png2pic x.png - | scalepic -r 9 7 - - | pic2png - got",
       {{"png2pic", "x.png", "a.pic"}, {"scalepic", "-r", "9", "7", "a.pic", "b.pic"}, {"pic2png", "b.pic", "ref"}}},
      {"cat x.png | png2pic -p - - | fusepic in.pic - - | pic2mip - - | pic2png -a - - | cat > got",
       {{"png2pic", "-p", "x.png", "a.pic"},
        {"fusepic", "in.pic", "a.pic", "b.pic"},
        {"pic2mip", "b.pic", "c.pic"},
        {"pic2png", "-a", "c.pic", "ref"}}},
      {"cat scene.pac | umbragen - - | pacdump -r - | cat > got", {{"umbragen", "scene.pac", "a.pac"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pipeline);
    for (const auto& step : c.steps) ASSERT_EQ(run(launch(step)).ending, "exit 0");
    std::string want = readFile(work.file("ref"));
    if (c.steps.size() == 1) want = run(launch({"pacdump", "-r", "a.pac"})).out;
    RunOptions o;
    o.cwd = work.path();
    o.env = {{"PATH", std::string(KORV_BIN_DIR) + ":/usr/bin:/bin"}};
    RunResult r = runProgram("/bin/bash", {"-c", "set -o pipefail; " + c.pipeline}, o);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(comparable(readFile(work.file("got"))), comparable(want));
    for (const char* f : {"a.pic", "b.pic", "c.pic", "a.pac", "ref", "got"}) unlink(work.file(f).c_str());
  }
}

// A begin or end stamp, as a pattern.
std::string stampLine(const std::string& what, const std::string& curr = "[0-9]+") {
  return " +[0-9]+\\.[0-9][0-9] secs: +" + curr + " curr, +[0-9]+ high,  " + what + "\n";
}

// Stamps and messages meant for standard output go to standard error while it carries the run's
// data (a "-" output, a listing), so that the data stays whole; otherwise they stay where they
// were asked for. A run that ends, failed or not, holds no memory at its end stamp.
TEST_F(Streams, StampsAndMessagesLeaveADataStreamAlone) {
  struct Case {
    std::vector<std::string> args;
    std::string input;               // fed to standard input, "" none
    std::vector<std::string> ref;    // the same run's data, on a file "ref" (empty: no data)
    std::string outPattern, errPattern;
  };
  const std::string levels = "pic2mip: requested number of levels too high  2 used\n";
  const std::vector<Case> cases = {
      {{"pic2png", "in.pic", "-"}, "", {"pic2png", "in.pic", "ref"}, "", stampLine("pic2png begin") + stampLine("pic2png end", "0")},
      {{"umbragen", "-", "-"}, "scene.pac", {"umbragen", "scene.pac", "ref"}, "",
       stampLine("umbragen begin") + stampLine("umbragen end", "0")},
      {{"pic2mip", "-l", "9", "in.pic", "-"}, "", {"pic2mip", "-l", "9", "in.pic", "ref"}, "",
       stampLine("pic2mip begin") + levels + stampLine("pic2mip end", "0")},
      {{"pacdump", "scene.pac"}, "", {}, "  offset major.*", stampLine("pacdump begin") + stampLine("pacdump end", "0")},
      // Standard output free: stamps and messages there, the begin stamp too when "-" is an input.
      {{"pic2mip", "-l", "9", "-", "got"}, "in.pic", {}, stampLine("pic2mip begin") + levels + stampLine("pic2mip end", "0"), ""},
      {{"scalepic", "nosuch", "got"}, "", {}, stampLine("resize begin", "0") +
       "copyFile: Cannot open 'nosuch'\ncopyFile: No such file or directory\n" + stampLine("scalepic end", "0"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::string want;
    if (!c.ref.empty()) {
      ASSERT_EQ(run(launch(c.ref)).ending, "exit 0");
      want = readFile(work.file("ref"));
    }
    const std::vector<std::pair<std::string, std::string>> env = {{"STAMP", "stdout"}, {"ERROR", "STDOUT"}};
    Result r = c.input.empty() ? run(launch(c.args, env)) : runFed(c.args, c.input, true, env);
    EXPECT_EQ(r.ending, c.args[1] == "nosuch" ? "exit 10" : "exit 0");
    if (!c.ref.empty()) EXPECT_EQ(comparable(r.out), comparable(want));
    else EXPECT_TRUE(testing::internal::RE::FullMatch(r.out, c.outPattern)) << r.out;
    EXPECT_TRUE(testing::internal::RE::FullMatch(r.err, c.errPattern)) << r.err;
    unlink(work.file("ref").c_str());
    unlink(work.file("got").c_str());
  }
}

// --help and --version print the usage text and the banner on standard output and end the run
// as a success; "--" alone shows both as a usage error, as it always has.
TEST_F(Streams, HelpAndVersion) {
  for (const char* program : {"scalepic", "pic2mip", "fusepic", "png2pic", "pic2png", "picinfo", "mksample", "mkscene",
                              "umbragen", "pacdump", "pac2pic", "mesh2pac", "pac2mesh"}) {
    SCOPED_TRACE(program);
    Result both = run(launch({program, "--"}));
    ASSERT_EQ(both.ending, "exit 90");
    Result help = run(launch({program, "--help"}));
    Result version = run(launch({program, "--version", "more", "words"}));
    EXPECT_EQ(help.ending, "exit 0");
    EXPECT_EQ(version.ending, "exit 0");
    EXPECT_EQ(help.err + version.err, "");
    EXPECT_EQ(version.out + help.out, both.err);
    EXPECT_EQ(help.out.compare(0, 6, "Usage:"), 0) << help.out;
    EXPECT_EQ(version.out.compare(0, strlen(program) + 1, std::string(program) + "\n"), 0) << version.out;
  }
}

// The common mistakes get a line that says what to do: a PNG file given to a native-image
// tool, an option with its values glued to it, an argument file without end.
TEST_F(Streams, HintsForCommonMistakes) {
  const std::string png = "TAVgetHeader: Error bad magic number 474e5089 - 0000e880\n"
                          "TAVgetHeader: 'x.png' is a PNG file; png2pic converts it to a native image\n";
  const std::string scaleUsage = "Usage: scalepic [-r xRes yRes] [-T title] inImgFile outImgFile\n";
  struct Case {
    std::vector<std::string> args;
    std::string ending, err;
  };
  const std::vector<Case> cases = {
      {{"scalepic", "-r", "9", "9", "x.png", "out"}, "exit 10", png},
      {{"pic2mip", "x.png", "out"}, "exit 10", png},
      {{"fusepic", "in.pic", "x.png", "out"}, "exit 10", png},
      {{"pic2png", "x.png", "out"}, "exit 10", png},
      {{"picinfo", "x.png"}, "exit 10", png},
      {{"scalepic", "-r100", "100", "in.pic", "out"}, "exit 90",
       "scalepic: '-r100': an option's values are separate words, as in '-r xRes yRes'\n" + scaleUsage},
      {{"scalepic", "in.pic", "out", "-r640"}, "exit 90",
       "scalepic: '-r640' more values expected\n"
       "scalepic: '-r640': an option's values are separate words, as in '-r xRes yRes'\n" + scaleUsage},
      {{"fusepic", "-F10", "10", "in.pic", "fg.pic", "out"}, "exit 90",
       "fusepic: '-F10': an option's values are separate words, as in '-F x y'\n"
       "Usage:   fusepic [options] backImgFile foreImgFile outImgFile\n"
       "options: [-Ff x y] [-Bb x y] [-s] [-T title]\n"
       "         [-r xRes yRes] [-o xOff yOff] [-k shrink] [-d] [-D]\n"},
      {{"pacdump", "-@", "/dev/zero"}, "exit 90",
       "getFileArgs: argument file /dev/zero holds more than 4 MiB\nUsage:   pacdump [-r] inPacFile\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Listing before = listing(work.path());
    Result r = run(launch(c.args));
    EXPECT_EQ(r.ending, c.ending);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(changes(before, listing(work.path())), "");
  }
}

}  // namespace
