// umbragen and the files around it: the private directory of the cap files, made in the
// current directory and gone at the end of every run (kept on a failure with -d), a user's own
// CAPTEMP files, two runs in one directory, an interrupted run, and an output that cannot take
// the last bytes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/tools/umbragen/UmbragenTest.h"

namespace umbratest {
namespace {

class Files : public Umbragen {
 protected:
  // Two lights, and a square that both light.
  static SceneBuilder scene() {
    SceneBuilder b;
    addLights(b, {{0, {0, 0, 1}}, {0, {0, 1, 1}}});
    addSquare(b);
    return b;
  }
  // Every name in the test's directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    DIR* d = opendir(dir.path().c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) n.push_back(e->d_name);
    if (d) closedir(d);
    std::sort(n.begin(), n.end());
    return n;
  }
  static void addSquare(SceneBuilder& b, int attrIdx = 0) {
    std::vector<double> values;
    addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
    b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, attrIdx, 5, 0}}});
  }
};

// A file of the user's called CAPTEMP.0 in the current directory is neither read nor touched,
// and a normal run leaves nothing but its output.
TEST_F(Files, UserCapFileUntouched) {
  write(scene());
  writeFile(file("CAPTEMP.0"), "the user's own");
  writeFile(file("CAPTEMP.1"), "");
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  EXPECT_EQ(readFile(file("CAPTEMP.0")), "the user's own");
  EXPECT_TRUE(fileExists(file("CAPTEMP.1")));
  EXPECT_EQ(packetsOf().size(), 6u + 3 + 3 + 2 * 6);
}

// Two runs at once in one directory keep to their own cap files.
TEST_F(Files, TwoRunsAtOnce) {
  SceneBuilder b = scene();
  for (int i = 0; i < 300; ++i) addSquare(b);  // long enough to overlap
  write(b);
  ASSERT_EQ(umbragen({"in.pac", "alone.pac"}).exitCode, 0);
  RunResult r1, r2;
  std::thread t1([&] { r1 = run("umbragen", {"in.pac", "one.pac"}); });
  std::thread t2([&] { r2 = run("umbragen", {"in.pac", "two.pac"}); });
  t1.join();
  t2.join();
  EXPECT_EQ(r1.exitCode, 0) << r1.err;
  EXPECT_EQ(r2.exitCode, 0) << r2.err;
  EXPECT_EQ(readFile(file("one.pac")), readFile(file("alone.pac")));
  EXPECT_EQ(readFile(file("two.pac")), readFile(file("alone.pac")));
  EXPECT_EQ(capDirs(), std::vector<std::string>{});
}

// A run that fails after the cap files were made removes them and leaves the old output as it
// was, with no temporary file beside it; with -d above 0 it keeps the cap files and says where.
TEST_F(Files, FailedRunAndDebugLevel) {
  SceneBuilder b = scene();
  addSquare(b, 7);  // refused, after the first list filled the cap files
  write(b);
  writeFile(file("out.pac"), "the old output");
  RunResult r = umbragen({"in.pac", "out.pac"});
  EXPECT_EQ(r.exitCode, 35);
  EXPECT_EQ(readFile(file("out.pac")), "the old output");
  EXPECT_EQ(names(), (std::vector<std::string>{"in.pac", "out.pac"}));

  r = run("umbragen", {"-d", "1", "in.pac", "out.pac"});
  EXPECT_EQ(r.exitCode, 35);
  std::vector<std::string> kept = capDirs();
  ASSERT_EQ(kept.size(), 1u);
  const std::string where = dir.path() + "/" + kept[0];
  EXPECT_NE(r.err.find("umbragen: cap files kept in " + where + "\n"), std::string::npos) << r.err;
  EXPECT_TRUE(fileExists(where + "/CAPTEMP.0"));
  EXPECT_TRUE(fileExists(where + "/CAPTEMP.1"));
  EXPECT_EQ(names(), (std::vector<std::string>{"in.pac", "out.pac", kept[0]}));
  EXPECT_EQ(readFile(file("out.pac")), "the old output");
}

// The private directory is made in the current directory; where none can be made the run ends
// with 11.
TEST_F(Files, NoPrivateDirectory) {
  write(scene());
  RunOptions o;
  o.cwd = "/proc";
  RunResult r = runProgram(programPath("umbragen"), {file("in.pac"), file("out.pac")}, o);
  EXPECT_EQ(r.exitCode, 11);
  EXPECT_EQ(r.err, "setShdw: couldn't make cap temp directory\nsetShdw: No such file or directory\n");
}

// An interrupted run removes its cap files and its unfinished output and ends as the signal
// would; with -d 1 it keeps the cap files, which are then named in their private directory
// (without -d they are anonymous, like the output, and nothing of the run can be seen). The run
// reads a pipe that stays open, so it waits after the first polygon list.
TEST_F(Files, InterruptedRun) {
  SceneBuilder b = scene();
  b.raw(packet(40, 0, 0, std::string(9000, 'p')));  // pushes the scene through the input buffer
  const std::string bytes = b.bytes();
  for (bool debug : {false, true}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(fds[0], 0);
      close(fds[0]);
      close(fds[1]);
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      close(err);
      std::string prog = programPath("umbragen");
      if (debug) execl(prog.c_str(), prog.c_str(), "-d", "1", "-", "out.pac", static_cast<char*>(nullptr));
      else execl(prog.c_str(), prog.c_str(), "-", "out.pac", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The output and the two cap files are made.
    auto made = [&] { return debug ? !capDirs().empty() : unnamedFilesIn(pid, dir.path()) >= 3; };
    for (int i = 0; i < 500 && !made(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(made());
    EXPECT_EQ(capDirs().size(), debug ? 1u : 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    std::vector<std::string> left = capDirs();
    EXPECT_EQ(left.size(), debug ? 1u : 0u) << debug;
    const std::string err = readFile(file("err.txt"));
    if (debug && !left.empty()) EXPECT_EQ(err, "umbragen: cap files kept in " + dir.path() + "/" + left[0] + "\n");
    else EXPECT_EQ(err, "");
    std::vector<std::string> want{"err.txt"};
    if (debug && !left.empty()) want.push_back(left[0]);
    EXPECT_EQ(names(), want) << debug;
  }
}

// An output that cannot take the bytes is a failure of the run, also when they are the last.
TEST_F(Files, OutputThatCannotBeWritten) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  write(scene());
  RunResult r = umbragen({"in.pac", "/dev/full"});
  EXPECT_EQ(r.exitCode, 14);
  EXPECT_EQ(r.err, "flushStream: file write error\nflushStream: '/dev/full': No space left on device\numbragen: Error writing the output file\n");
}

}  // namespace
}  // namespace umbratest
