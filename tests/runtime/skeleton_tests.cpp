// End-to-end tests of the main skeleton through a small program that follows it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/ToolTest.h"

namespace {

const char* const USAGE =
    "Usage:   skeltool [options] inFile outFile\n"
    "options: [-v value] [-p x y] [-w] [-W]\n"
    "         [-n count] [-f fraction] [-r xRes yRes]\n";

// A run of a program on the skeleton: its arguments, the exit code and standard error it must
// give (nothing ever goes to standard output without STAMP).
struct Case {
  std::vector<std::string> args;
  int code;
  std::string err;
};

class Skeleton : public ToolTest {
 protected:
  void expectRuns(const char* program, const std::vector<Case>& cases) const {
    for (const Case& c : cases) {
      RunResult r = run(program, c.args);
      std::string what = testing::PrintToString(c.args);
      EXPECT_EQ(r.exitCode, c.code) << what;
      EXPECT_EQ(r.err, c.err) << what;
      EXPECT_EQ(r.out, "") << what;
    }
  }
};

TEST_F(Skeleton, StampsAndWork) {
  writeFile(dir.file("in"), "payload");
  RunResult r = run("skeltool", {"-v", "12", "in", "out"}, {{"STAMP", "STDOUT"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "value 12\n");
  EXPECT_TRUE(testing::internal::RE::FullMatch(
      r.out,
      "   0\\.[0-9][0-9] secs: +[0-9]+ curr, +[0-9]+ high,  skeltool begin\n"
      "   0\\.[0-9][0-9] secs: +0 curr, +[0-9]+ high,  skeltool end\n"))
      << r.out;
  EXPECT_EQ(readFile(dir.file("out")), "payload");
}

TEST_F(Skeleton, ArgumentFilesExpandInPlace) {
  writeFile(dir.file("in"), "x");
  const char f[] = "-v 1 \"-p\"\x1A 2\0 3 # a comment -v 9\n-@ g\n#\n-v 4";
  writeFile(dir.file("f"), std::string(f, sizeof f - 1));
  writeFile(dir.file("g"), "-v \"\" -v 5");
  RunResult r = run("skeltool", {"-v", "0", "-@", "f", "in", "out", "-v", "6"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "value 0\nvalue 1\npoint 2 3\nvalue 0\nvalue 5\nvalue 4\nvalue 6\n");
}

TEST_F(Skeleton, ArgumentFileFailures) {
  writeFile(dir.file("in"), "x");
  writeFile(dir.file("tail"), "-v 7 -@");
  writeFile(dir.file("self"), "-v 1 -@ self");
  writeFile(dir.file("a"), "-@ b");
  writeFile(dir.file("b"), "-@ a");
  writeFile(dir.file("empty"), "");
  expectRuns("skeltool", {
      {{"in", "out", "-@"}, 90, std::string("skeltool: '-@' more values expected\n") + USAGE},
      {{"-@", "missing", "in", "out"}, 90, std::string("skeltool: file missing not found\n") + USAGE},
      {{"-@", "tail", "in", "out"}, 0, "getFileArgs: -@ argument with no filename!\nvalue 7\n"},
      {{"-@", "empty", "in", "out"}, 0, ""},
      {{"-@", "self", "in", "out"}, 90,
       "getFileArgs: argument files nested too deep at self\n" + std::string(USAGE)},
      {{"-@", "a", "in", "out"}, 90, "getFileArgs: argument files nested too deep at a\n" + std::string(USAGE)},
  });
}

TEST_F(Skeleton, OptionErrorsUsageAndBanner) {
  writeFile(dir.file("in"), "x");
  expectRuns("skeltool", {
      {{"in"}, 90, USAGE},
      {{"in", "out", "more"}, 90, USAGE},
      {{"-x", "in", "out"}, 90, std::string("skeltool: '-x' unknown option\n") + USAGE},
      {{"-V", "in", "out"}, 90, std::string("skeltool: '-V' unknown option\n") + USAGE},
      {{"in", "out", "-p", "1"}, 90, std::string("skeltool: '-p' more values expected\n") + USAGE},
      {{"--"}, 90, std::string("skeltool\n\tKorvane V3.20 M5\n\n") + USAGE},
      {{"--anything", "in", "out"}, 90, std::string("skeltool\n\tKorvane V3.20 M5\n\n") + USAGE},
  });
  // Only the second character names the option; a lone "-" is a file name.
  RunResult r = run("skeltool", {"-vvv", "3", "in", "out"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "value 3\n");
  // ERROR sends every message, usage included, to the file.
  r = run("skeltool", {"-q", "in", "out"}, {{"ERROR", "errs.txt"}});
  EXPECT_EQ(r.exitCode, 90);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(dir.file("errs.txt")), std::string("skeltool: '-q' unknown option\n") + USAGE);
}

// The values of the options the programs have always had are read without checks, as the C
// library reads a leading number; the checked forms of new options take the whole word, in range,
// and refuse anything else at the option.
TEST_F(Skeleton, OptionValues) {
  writeFile(dir.file("in"), "x");
  auto refused = [](const std::string& what) { return "skeltool: " + what + "\n" + USAGE; };
  expectRuns("skeltool", {
      {{"-v", "12abc", "-v", "abc", "-v", "4294967297", "-p", "1e3", "x", "in", "out"}, 0,
       "value 12\nvalue 0\nvalue 1\npoint 1000 0\n"},
      {{"-n", "0", "-n", "+9", "-f", "0.25", "-f", "1e0", "-r", "1", "100", "in", "out"}, 0,
       "count 0\ncount 9\nfraction 0.25\nfraction 1\nresolution 1 100\n"},
      {{"-n", "1e3", "in", "out"}, 90, refused("'-n' takes a whole number from 0 to 9, not '1e3'")},
      {{"-n", "4294967297", "in", "out"}, 90, refused("'-n' takes a whole number from 0 to 9, not '4294967297'")},
      {{"-n", "99999999999999999999", "in", "out"}, 90,
       refused("'-n' takes a whole number from 0 to 9, not '99999999999999999999'")},
      {{"-n", "10", "in", "out"}, 90, refused("'-n' takes a whole number from 0 to 9, not '10'")},
      {{"-n", "-1", "in", "out"}, 90, refused("'-n' takes a whole number from 0 to 9, not '-1'")},
      {{"-n", "7x", "in", "out"}, 90, refused("'-n' takes a whole number from 0 to 9, not '7x'")},
      {{"-n", " 7", "in", "out"}, 90, refused("'-n' takes a whole number from 0 to 9, not ' 7'")},
      {{"-n", "", "in", "out"}, 90, refused("'-n' takes a whole number from 0 to 9, not ''")},
      {{"-f", "1.5", "in", "out"}, 90, refused("'-f' takes a number from 0 to 1, not '1.5'")},
      {{"-f", "nan", "in", "out"}, 90, refused("'-f' takes a number from 0 to 1, not 'nan'")},
      {{"-f", "0.5x", "in", "out"}, 90, refused("'-f' takes a number from 0 to 1, not '0.5x'")},
      {{"-f", " 0.5", "in", "out"}, 90, refused("'-f' takes a number from 0 to 1, not ' 0.5'")},
      {{"-r", "0", "5", "in", "out"}, 90, refused("'-r' takes a resolution of 1 to 100 pixels each way, not '0 5'")},
      {{"-r", "5", "101", "in", "out"}, 90,
       refused("'-r' takes a resolution of 1 to 100 pixels each way, not '5 101'")},
      {{"-r", "5", "in", "out"}, 90, refused("'-r' takes a resolution of 1 to 100 pixels each way, not '5 in'")},
      {{"in", "out", "-r", "5"}, 90, refused("'-r' more values expected")},
  });
}

// Starts the program waiting in a read of a standard input that never ends, sends it Ctrl-C
// once its options are read, and returns its wait status.
int interruptedStatus(const TempDir& dir, const char* program) {
  writeFile(dir.file("in"), "x");
  int errPipe[2], inPipe[2];
  EXPECT_EQ(pipe(errPipe), 0);
  EXPECT_EQ(pipe(inPipe), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(errPipe[1], 2);
    dup2(inPipe[0], 0);
    close(errPipe[0]);
    close(inPipe[1]);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    std::string path = programPath(program);
    execl(path.c_str(), path.c_str(), "-w", "in", "out", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errPipe[1]);
  close(inPipe[0]);
  char buf[16] = {};
  EXPECT_EQ(read(errPipe[0], buf, 8), 8);   // "waiting\n": the options are read
  EXPECT_STREQ(buf, "waiting\n");
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  close(errPipe[0]);
  close(inPipe[1]);
  return status;
}

TEST_F(Skeleton, InterruptEndsWithNine) {
  int status = interruptedStatus(dir, "skeltool");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 9);
}

// The shadow generator's kind: its own version and platform, an optional positional text after
// the two file names, and no break handler.
TEST_F(Skeleton, ShadowKind) {
  writeFile(dir.file("in"), "x");
  expectRuns("skelshadow", {
      {{"in", "out"}, 0, ""},
      {{"in", "out", "a*"}, 0, "match a*\n"},
      {{"in", "out", "a*", "more"}, 90, USAGE},
      {{"in"}, 90, USAGE},
      {{"--"}, 90, std::string("skeltool\n\tKorvane V3.25 386p ICCB 1.1\n\n") + USAGE},
  });
  int status = interruptedStatus(dir, "skelshadow");
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
}

}  // namespace
