// Every program with the user's own files, end to end: an output that is one of the inputs is
// refused before anything is touched; a run that fails, is interrupted or reaches the file-size
// limit leaves every path as it was (no temporary file behind); devices and FIFOs are written in
// place and never removed; inputs that are no regular files are refused by name, never waited
// on; the screen file is replaced only when it is a screen; a run that succeeds replaces the old
// file with its permissions, and through a link writes the link's target.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ToolTest.h"
#include "tests/tools/png/PngTestFiles.h"

namespace {

// What a directory holds: each name with its kind, mode and bytes (a file), its target (a
// link) or its device number.
using Listing = std::map<std::string, std::string>;

Listing listing(const std::string& dir) {
  Listing l;
  DIR* d = opendir(dir.c_str());
  if (!d) return l;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string what;
    if (S_ISREG(st.st_mode)) {
      what = "file " + std::to_string(st.st_mode & 07777) + " " + readFile(path);
    } else if (S_ISLNK(st.st_mode)) {
      char buf[4096];
      ssize_t n = readlink(path.c_str(), buf, sizeof buf);
      what = "link " + std::string(buf, n > 0 ? size_t(n) : 0);
    } else if (S_ISCHR(st.st_mode)) {
      what = "char device " + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
    } else if (S_ISFIFO(st.st_mode)) {
      what = "fifo";
    } else if (S_ISDIR(st.st_mode)) {
      what = "directory";
    } else {
      what = "other";
    }
    l[name] = what;
  }
  closedir(d);
  return l;
}

// The differences between two listings, by name, for a readable failure.
std::string changes(const Listing& before, const Listing& after) {
  std::string out;
  for (const auto& [name, what] : before) {
    auto it = after.find(name);
    if (it == after.end()) out += "gone: " + name + "\n";
    else if (it->second != what) out += "changed: " + name + "\n";
  }
  for (const auto& [name, what] : after)
    if (!before.count(name)) out += "new: " + name + "\n";
  return out;
}

bool isTemporary(const std::string& name) {
  return name.size() > 5 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// A run of a program started by hand, for what the common runner does not do: standard input
// and output on files or a pipe, a file-size limit, signals sent during the run.
struct Launch {
  std::vector<std::string> args;   // the program's name first
  Env env;
  std::string stdinFile;           // "" : an empty pipe
  bool stdinPipe = false;          // a pipe the test writes and holds open
  std::string stdoutFile;          // appended to; "" : a file beside the standard error
  long fileLimit = -1;             // RLIMIT_FSIZE in bytes
};

Launch launch(std::vector<std::string> args, Env env = {}) {
  Launch l;
  l.args = std::move(args);
  l.env = std::move(env);
  return l;
}

struct Child {
  pid_t pid = -1;
  int in = -1;                     // the write end of a held standard input
  std::string errFile, outFile;
};

Child start(const TempDir& work, const TempDir& side, const Launch& l) {
  Child c;
  c.errFile = side.file("stderr");
  c.outFile = l.stdoutFile.empty() ? side.file("stdout") : l.stdoutFile;
  std::vector<std::string> envs;
  for (const auto& [k, v] : l.env) envs.push_back(k + "=" + v);
  envs.push_back("PATH=/usr/bin:/bin");
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* v = getenv(name)) envs.push_back(std::string(name) + "=" + v);
  std::vector<std::string> argStrings = l.args;
  argStrings[0] = programPath(l.args[0]);
  int pipeFds[2] = {-1, -1};
  if (l.stdinPipe || l.stdinFile.empty()) {
    EXPECT_EQ(pipe(pipeFds), 0);
  }
  c.pid = fork();
  if (c.pid == 0) {
    int in = l.stdinFile.empty() ? pipeFds[0] : open(l.stdinFile.c_str(), O_RDONLY);
    int out = open(c.outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int err = open(c.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(work.path().c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (pipeFds[1] >= 0) close(pipeFds[1]);
    if (l.fileLimit >= 0) {
      rlimit lim{rlim_t(l.fileLimit), rlim_t(l.fileLimit)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    rlimit noCore{0, 0};   // SIGQUIT ends with a core dump otherwise
    setrlimit(RLIMIT_CORE, &noCore);
    umask(022);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) signal(sig, SIG_DFL);
    std::vector<char*> argv, envp;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pipeFds[0] >= 0) close(pipeFds[0]);
  if (l.stdinPipe) c.in = pipeFds[1];
  else if (pipeFds[1] >= 0) close(pipeFds[1]);
  return c;
}

// The wait status, or -1 when the run had to be killed after a minute (a hang).
int finish(Child& c) {
  if (c.in >= 0) close(c.in);
  c.in = -1;
  for (int i = 0; i < 6000; ++i) {
    int status = 0;
    if (waitpid(c.pid, &status, WNOHANG) == c.pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(c.pid, SIGKILL);
  waitpid(c.pid, nullptr, 0);
  return -1;
}

// Waits until the run has made its temporary output, then sends sig. False when the run ended
// or made none within a minute.
bool signalOnceWriting(const TempDir& work, Child& c, int sig) {
  for (int i = 0; i < 6000; ++i) {
    for (const auto& [name, what] : listing(work.path())) {
      if (isTemporary(name)) {
        kill(c.pid, sig);
        return true;
      }
    }
    int status = 0;
    if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
      c.pid = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// How a run ended, as a text: "exit 11" or "signal 15".
std::string ending(int status) {
  if (status == -1) return "hang";
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  return "signal " + std::to_string(WTERMSIG(status));
}

class UserFiles : public ::testing::Test {
 protected:
  // The user's files: images, PNG files, links to them, and an old output of its own.
  void SetUp() override {
    writeNativeImage(work.file("in.pic"), fixImage(4, 3, fixPattern(4, 3)));
    writeNativeImage(work.file("fg.pic"), fixImage(2, 2, fixPattern(2, 2, 1)));
    // Six scanlines announced, three stored.
    std::string cut = makeNativeImage(fixImage(4, 6, fixPattern(4, 6)));
    writeFile(work.file("short.pic"), cut.substr(0, 1024 + 3 * 16));
    writeFile(work.file("x.png"), pngBytes(patternPng("x", PNG_COLOR_TYPE_RGB_ALPHA, 8, 16, 16)));
    const std::string png = pngBytes(patternPng("cut", PNG_COLOR_TYPE_RGB_ALPHA, 8, 64, 64));
    writeFile(work.file("cut.png"), png.substr(0, png.size() / 2));
    ASSERT_EQ(symlink("in.pic", work.file("link.pic").c_str()), 0);
    ASSERT_EQ(link(work.file("in.pic").c_str(), work.file("hard.pic").c_str()), 0);
  }

  // What the input cases need besides: a directory, a FIFO without a writer, and an image whose
  // colour map is cut short.
  void addOddInputs() {
    ASSERT_EQ(mkdir(work.file("dir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(work.file("fifo").c_str(), 0644), 0);
    NativeDesc d;
    d.width = 2, d.height = 1, d.format = fixfmt::RUN2MAP;
    d.cmap = {fixPx(0x11223344)};
    d.pixels = fixFill(2, d.cmap[0]);
    writeFile(work.file("shortmap.pic"), makeNativeImage(d).substr(0, 3000));
  }

  // A wide image: one scanline of width pixels.
  void writeWide(const std::string& name, int width) {
    writeNativeImage(work.file(name), fixImage(width, 1, fixFill(size_t(width), fixPx(0x10203040))));
  }

  // A large image of one colour in a small file: one 6-byte run per scanline.
  void writeFlat(const std::string& name, int width, int height) {
    NativeDesc d;
    d.width = width;
    d.height = height;
    d.format = fixfmt::RUN6;
    d.runs.assign(size_t(height), {FixRun{fixPx(0x405060ff), width}});
    writeNativeImage(work.file(name), d);
  }

  struct Run {
    std::string ending, err;
  };
  Run run(const Launch& l) {
    Child c = start(work, side, l);
    int status = finish(c);
    return {ending(status), readFile(c.errFile)};
  }

  // A failing run of args, once with no output and once over an old one: the code and the
  // message, and every path as it was.
  void expectFailsLeavingAll(const Launch& l, const std::string& end, const std::string& err,
                             const std::string& output = "out") {
    for (bool old : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(l.args) + (old ? " over an old output" : " to a new output"));
      unlink(work.file(output).c_str());
      if (old) {
        writeFile(work.file(output), "the old output");
        chmod(work.file(output).c_str(), 0640);
      }
      const Listing before = listing(work.path());
      Run r = run(l);
      EXPECT_EQ(r.ending, end);
      EXPECT_EQ(r.err, err);
      EXPECT_EQ(changes(before, listing(work.path())), "");
    }
    unlink(work.file(output).c_str());
  }

  TempDir work;   // the user's directory: its listing is compared
  TempDir side;   // the runs' standard streams, screens and the like
};

TEST_F(UserFiles, AnOutputThatIsAnInputIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
    std::string stdinFile = "", stdoutFile = "";   // "-" as these files
  };
  const std::vector<Case> cases = {
      {{"scalepic", "in.pic", "in.pic"}, "scalepic: input and output are the same file 'in.pic' 'in.pic'\n"},
      {{"scalepic", "-r", "2", "2", "in.pic", "link.pic"},
       "scalepic: input and output are the same file 'in.pic' 'link.pic'\n"},
      {{"scalepic", "-r", "2", "2", "link.pic", "hard.pic"},
       "scalepic: input and output are the same file 'link.pic' 'hard.pic'\n"},
      {{"pic2mip", "in.pic", "./in.pic"}, "pic2mip: input and output are the same file 'in.pic' './in.pic'\n"},
      {{"fusepic", "in.pic", "fg.pic", "fg.pic"},
       "fusepic: input and output are the same file 'fg.pic' 'fg.pic'\n"},
      {{"fusepic", "in.pic", "fg.pic", "hard.pic"},
       "fusepic: input and output are the same file 'in.pic' 'hard.pic'\n"},
      {{"pic2png", "in.pic", "in.pic"}, "pic2png: input and output are the same file 'in.pic' 'in.pic'\n"},
      {{"png2pic", "x.png", "x.png"}, "png2pic: input and output are the same file 'x.png' 'x.png'\n"},
      {{"mksample", "x.png", "./x.png"}, "mksample: two outputs are the same file 'x.png' './x.png'\n"},
      {{"mksample", "new.png", "new.png"}, "mksample: two outputs are the same file 'new.png' 'new.png'\n"},
      {{"skelshadow", "in.pic", "link.pic", "match"},
       "skeltool: input and output are the same file 'in.pic' 'link.pic'\n"},
      // "-" where the program takes it for a standard stream, and that stream is the file.
      {{"png2pic", "-", "x.png"}, "png2pic: input and output are the same file '-' 'x.png'\n", "x.png"},
      {{"pic2png", "in.pic", "-"}, "pic2png: input and output are the same file 'in.pic' '-'\n", "", "in.pic"},
  };
  const Listing before = listing(work.path());
  for (const Case& c : cases) {
    Launch l = launch(c.args);
    if (!c.stdinFile.empty()) l.stdinFile = work.file(c.stdinFile);
    if (!c.stdoutFile.empty()) l.stdoutFile = work.file(c.stdoutFile);
    SCOPED_TRACE(testing::PrintToString(l.args));
    Run r = run(l);
    EXPECT_EQ(r.ending, "exit 11");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(changes(before, listing(work.path())), "");
  }
  // Two names of one device are not one file to lose: both outputs are written in place.
  Run r = run(launch({"mksample", "/dev/null", "/dev/null"}));
  EXPECT_EQ(r.ending, "exit 0");
  EXPECT_EQ(r.err, "");
}

TEST_F(UserFiles, AFailedRunLeavesEveryPathAsItWas) {
  writeWide("wide.pic", 16376);
  addOddInputs();
  ASSERT_EQ(symlink("x.png", work.file("link.png").c_str()), 0);
  const Env badDisplay = {{"WINDOW_KORV", "640x480"}, {"SCREEN_KORV", side.file("screen.png")}};
  // The screen file: a file of the user's that is no screen stops the display before anything
  // is drawn; a screen that cannot be written fails the run.
  auto screen = [](const char* name) { return Env{{"WINDOW_KORV", "640 480"}, {"SCREEN_KORV", name}}; };
  auto noScreen = [](const std::string& name, const std::string& what) {
    return "vbeOpen: screen file '" + name + "' " + what + "\nfusepic: Error opening display\n";
  };
  const std::string notPng = "is not an 8-bit palette PNG of a video mode's size";
  const std::vector<std::string> show = {"fusepic", "-s", "in.pic", "fg.pic", "out"};
  const std::string widthMsg = " width 16376 exceeds the 16375-pixel limit of a 65500-byte line buffer\n";
  struct Case {
    std::vector<std::string> args;
    std::string ending, err;
    Env env = {};
  };
  const std::vector<Case> cases = {
      {{"scalepic", "-r", "4", "6", "short.pic", "out"}, "exit 13",
       "TAVfstrm2rgba8: Error in file read\nscalepic: Error at scanline 2\n"},
      {{"scalepic", "-r", "16376", "2", "in.pic", "out"}, "exit 1", "scalepic: output" + widthMsg},
      {{"scalepic", "-r", "2", "2", "wide.pic", "out"}, "exit 1", "scalepic: input" + widthMsg},
      {{"scalepic", "missing.pic", "out"}, "exit 10", "copyFile: Cannot open 'missing.pic'\n"},
      {{"pic2mip", "-o", "9", "0", "in.pic", "out"}, "exit 91", "pic2mip: offset out of range\n"},
      {{"pic2mip", "-r", "0", "2", "in.pic", "out"}, "exit 91", "pic2mip: window size out of range\n"},
      {{"pic2mip", "wide.pic", "out"}, "exit 1", "pic2mip: input" + widthMsg},
      {{"pic2mip", "short.pic", "out"}, "exit 13",
       "TAVfstrm2rgba8: Error in file read\npic2mip: Error at scanline (2 -1)\n"},
      {{"fusepic", "-F", "100", "0", "in.pic", "fg.pic", "out"}, "exit 91",
       "fusepic: ERROR images do not overlap in X direction\n"},
      {{"fusepic", "wide.pic", "fg.pic", "out"}, "exit 1",
       "fusepic: background width 16376 exceeds the 10916-pixel limit of a 65500-byte run buffer\n"},
      {{"fusepic", "in.pic", "short.pic", "out"}, "exit 13",
       "TAVfstrm2sbrun: Error in file read\nfusepic: Error in foreground at scanline 2\n"},
      {{"fusepic", "-s", "in.pic", "fg.pic", "out"}, "exit 92",
       "attachDisplay: WINDOW_KORV value garbled\nfusepic: Error opening display\n", badDisplay},
      {{"png2pic", "cut.png", "out"}, "exit 13", "png2pic: Error reading 'cut.png': unexpected end of file\n"},
      {{"pic2png", "short.pic", "out"}, "exit 13",
       "TAVfstrm2rgba8: Error in file read\npic2png: Error at scanline 2\n"},
      {{"mksample", "out", "no/dir/b.png"}, "exit 11", "creatFD: Cannot create file 'no/dir/b.png'\n"},
      {show, "exit 92", noScreen("in.pic", notPng), screen("in.pic")},
      {show, "exit 92", noScreen("link.png", notPng), screen("link.png")},
      {show, "exit 92", noScreen("fifo", "is a FIFO, not a regular file"), screen("fifo")},
      {show, "exit 92", noScreen("dir", "is a directory, not a regular file"), screen("dir")},
      {show, "exit 14", "vbeClose: Error writing screen file 'no/dir/s.png'\n", screen("no/dir/s.png")},
      // Inputs that are no regular files, and a colour map cut short.
      {{"scalepic", "-r", "2", "2", "dir", "out"}, "exit 10", "TAVopenImage: 'dir' is a directory, not a regular file\n"},
      {{"scalepic", "dir", "out"}, "exit 13", "copyFile: Error reading file 'dir'\n"},
      {{"pic2mip", "fifo", "out"}, "exit 10", "TAVopenImage: 'fifo' is a FIFO, not a regular file\n"},
      {{"fusepic", "in.pic", "fifo", "out"}, "exit 10", "TAVopenImage: 'fifo' is a FIFO, not a regular file\n"},
      {{"pic2png", "-p", "2", "2", "dir", "out"}, "exit 10", "PIXopenImage: 'dir' is a directory, not a regular file\n"},
      {{"pic2png", "shortmap.pic", "out"}, "exit 10", "TAVgetCMap: Error reading colormap\n"},
      {{"scalepic", "-@", "dir"}, "exit 90",
       "scalepic: file dir is a directory\nUsage: scalepic [-r xRes yRes] [-T title] inImgFile outImgFile\n"},
  };
  for (const Case& c : cases) expectFailsLeavingAll(launch(c.args, c.env), c.ending, c.err);
  EXPECT_EQ(run(launch({"picinfo", "fifo"})).ending, "exit 10");
}

// A write beyond the file-size limit fails as a write error, and takes nothing with it. The
// image streams' first write after the 1 KB header brings the file to 16 KiB: 15360 bytes.
TEST_F(UserFiles, TheFileSizeLimitEndsTheRunAsAWriteError) {
  writeFile(work.file("big"), std::string(20000, 'b'));
  struct Case {
    std::vector<std::string> args;
    std::string ending, err;
  };
  const std::vector<Case> cases = {
      {{"scalepic", "big", "out"}, "exit 14", "copyFile: Error writing file 'out'\n"},
      {{"scalepic", "-r", "300", "300", "in.pic", "out"}, "exit 1", "fileFlush: write error (15360 bytes)\n"},
      {{"png2pic", "-f", "rgba8", "big.png", "out"}, "exit 1", "fileFlush: write error (15360 bytes)\n"},
      {{"pic2png", "noisy.pic", "out"}, "exit 14", "pic2png: Error writing 'out': File too large\n"},
      {{"mksample", "out", "b.png"}, "exit 14", "mksample: Error writing 'b.png': File too large\n"},
  };
  writeNativeImage(work.file("noisy.pic"), fixImage(200, 100, fixPattern(200, 100)));
  writeFile(work.file("big.png"), pngBytes(patternPng("big", PNG_COLOR_TYPE_RGB_ALPHA, 8, 64, 64)));
  for (const Case& c : cases) {
    Launch l = launch(c.args);
    l.fileLimit = 4096;
    expectFailsLeavingAll(l, c.ending, c.err);
  }
}

TEST_F(UserFiles, AnInterruptedRunLeavesEveryPathAsItWas) {
  // Runs long enough to be caught writing, on small files.
  writeFlat("flat.pic", 2, 2);
  writeFlat("tall.pic", 8000, 32000);
  writeFlat("huge.pic", 16000, 32000);
  writeFile(work.file("stalled.png"), pngBytes(patternPng("s", PNG_COLOR_TYPE_RGB_ALPHA, 8, 300, 300)));
  struct Case {
    std::vector<std::string> args;
    int sig;
    std::string ending;
  };
  const std::vector<Case> cases = {
      // Ctrl-C in the image programs ends the run through its break handler.
      {{"scalepic", "-r", "16000", "16000", "flat.pic", "out"}, SIGINT, "exit 9"},
      {{"scalepic", "-r", "16000", "16000", "flat.pic", "out"}, SIGTERM, "signal 15"},
      {{"pic2mip", "-r", "4", "3", "tall.pic", "out"}, SIGHUP, "signal 1"},
      // Standard input stalled after the header: the run waits with its output made.
      {{"png2pic", "-", "out"}, SIGTERM, "signal 15"},
      {{"png2pic", "-", "out"}, SIGINT, "exit 9"},
      {{"pic2png", "huge.pic", "out"}, SIGPIPE, "signal 13"},
      // The shadow generator's kind has no break handler: Ctrl-C ends it as the signal would.
      {{"skelshadow", "-W", "60", "in.pic", "out"}, SIGINT, "signal 2"},
      {{"skeltool", "-W", "60", "in.pic", "out"}, SIGQUIT, "signal 3"},
  };
  const std::string png = readFile(work.file("stalled.png"));
  for (const Case& c : cases) {
    for (bool old : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(c.args) + " signal " + std::to_string(c.sig) + (old ? " over an old output" : ""));
      unlink(work.file("out").c_str());
      if (old) writeFile(work.file("out"), "the old output");
      const Listing before = listing(work.path());
      Launch l = launch(c.args);
      l.stdinPipe = c.args[1] == "-";
      Child child = start(work, side, l);
      if (l.stdinPipe) {
        ASSERT_EQ(write(child.in, png.data(), 4096), 4096);
      }
      ASSERT_TRUE(signalOnceWriting(work, child, c.sig)) << readFile(child.errFile);
      EXPECT_EQ(ending(finish(child)), c.ending) << readFile(child.errFile);
      EXPECT_EQ(changes(before, listing(work.path())), "");
    }
  }
}

TEST_F(UserFiles, FifosAreWrittenInPlaceWhereTheFormatStreams) {
  ASSERT_EQ(mkfifo(work.file("fifo").c_str(), 0644), 0);
  const Listing before = listing(work.path());
  // Formats completed in place at the end are refused before the FIFO is opened.
  Run r = run(launch({"scalepic", "-r", "2", "2", "in.pic", "fifo"}));
  EXPECT_EQ(r.ending, "exit 11");
  EXPECT_EQ(r.err, "creatTAVImage: Cannot write 'fifo': a native image needs a file that can be positioned\n");
  r = run(launch({"png2pic", "-f", "pix", "x.png", "fifo"}));
  EXPECT_EQ(r.ending, "exit 11");
  EXPECT_EQ(r.err, "creatPIXImage: Cannot write 'fifo': a PIX image needs a file that can be positioned\n");
  EXPECT_EQ(changes(before, listing(work.path())), "");

  // A PNG file streams: the reader gets all of it, and the FIFO stays.
  std::string got;
  std::thread reader([&] { got = readFile(work.file("fifo")); });
  r = run(launch({"pic2png", "in.pic", "fifo"}));
  reader.join();
  EXPECT_EQ(r.ending, "exit 0");
  EXPECT_EQ(r.err, "");
  DecodedPng png = readRgbaPng(got);
  EXPECT_TRUE(png.ok) << png.what;
  EXPECT_EQ(png.width, 4);
  EXPECT_EQ(changes(before, listing(work.path())), "");
}

TEST_F(UserFiles, DevicesAreWrittenInPlaceAndNeverRemoved) {
  if (geteuid() != 0) GTEST_SKIP() << "making devices needs root";
  ASSERT_EQ(mknod(work.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(mknod(work.file("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  const Listing before = listing(work.path());
  struct Case {
    std::vector<std::string> args;
    std::string ending, err;
    Env env = {};
  };
  const std::vector<Case> cases = {
      {{"png2pic", "cut.png", "null"}, "exit 13", "png2pic: Error reading 'cut.png': unexpected end of file\n"},
      {{"pic2png", "short.pic", "null"}, "exit 13", "TAVfstrm2rgba8: Error in file read\npic2png: Error at scanline 2\n"},
      {{"scalepic", "-r", "2", "2", "in.pic", "null"}, "exit 0", ""},
      {{"scalepic", "in.pic", "null"}, "exit 0", ""},
      {{"scalepic", "-r", "2", "2", "in.pic", "full"}, "exit 14", "TAVputHeader: Error writing header\n"},
      {{"pic2png", "in.pic", "full"}, "exit 14", "pic2png: Error writing 'full': No space left on device\n"},
      {{"mksample", "null", "full"}, "exit 14", "mksample: Error writing 'full': No space left on device\n"},
      {{"fusepic", "-s", "in.pic", "fg.pic", "null"}, "exit 92",
       "vbeOpen: screen file 'null' is a character device, not a regular file\nfusepic: Error opening display\n",
       {{"WINDOW_KORV", "640 480"}, {"SCREEN_KORV", "null"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Run r = run(launch(c.args, c.env));
    EXPECT_EQ(r.ending, c.ending);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(changes(before, listing(work.path())), "");
  }
}

// A run that succeeds: the new file in the old one's place, with its permissions; through a
// link, in the place of the link's target, the link kept.
TEST_F(UserFiles, ASuccessfulRunReplacesTheOldFileWithItsPermissions) {
  const std::string in = readFile(work.file("in.pic"));
  writeFile(work.file("old"), "the old output");
  chmod(work.file("old").c_str(), 0604);
  writeFile(work.file("target"), "the old target");
  chmod(work.file("target").c_str(), 0640);
  ASSERT_EQ(symlink("target", work.file("to-target").c_str()), 0);
  ASSERT_EQ(symlink("made", work.file("to-new").c_str()), 0);
  for (const char* out : {"old", "new", "to-target", "to-new"}) {
    Run r = run(launch({"scalepic", "in.pic", out}));
    EXPECT_EQ(r.ending, "exit 0") << out;
    EXPECT_EQ(r.err, "") << out;
  }
  Listing l = listing(work.path());
  EXPECT_EQ(l["old"], "file " + std::to_string(0604) + " " + in);
  EXPECT_EQ(l["new"], "file " + std::to_string(0644) + " " + in);   // under the umask 022
  EXPECT_EQ(l["to-target"], "link target");
  EXPECT_EQ(l["target"], "file " + std::to_string(0640) + " " + in);
  EXPECT_EQ(l["to-new"], "link made");
  EXPECT_EQ(l["made"], "file " + std::to_string(0644) + " " + in);
  for (const auto& [name, what] : l) EXPECT_FALSE(isTemporary(name)) << name;

  // Both outputs of a run, and a PNG replacing an old one.
  Run r = run(launch({"mksample", "-r", "8", "8", "old", "b.png"}));
  EXPECT_EQ(r.ending, "exit 0");
  l = listing(work.path());
  EXPECT_TRUE(readRgbaPng(readFile(work.file("old"))).ok);
  EXPECT_EQ(l["old"].substr(0, 8), "file " + std::to_string(0604));
  EXPECT_TRUE(readRgbaPng(readFile(work.file("b.png"))).ok);

  // A screen is replaced through its link, the link kept; a new one is made.
  const Env screenEnv = {{"WINDOW_KORV", "640 480"}, {"SCREEN_KORV", "screen.png"}};
  r = run(launch({"fusepic", "-s", "in.pic", "fg.pic", "out"}, screenEnv));
  EXPECT_EQ(r.ending, "exit 0") << r.err;
  const std::string first = readFile(work.file("screen.png"));
  ASSERT_EQ(symlink("screen.png", work.file("screen-link").c_str()), 0);
  Env viaLink = screenEnv;
  viaLink[1].second = "screen-link";
  r = run(launch({"fusepic", "-s", "-F", "1", "1", "in.pic", "fg.pic", "out"}, viaLink));
  EXPECT_EQ(r.ending, "exit 0") << r.err;
  l = listing(work.path());
  EXPECT_EQ(l["screen-link"], "link screen.png");
  EXPECT_NE(readFile(work.file("screen.png")), first);
  EXPECT_EQ(readFile(work.file("screen.png")).substr(1, 3), "PNG");

  // Argument files may come through a pipe.
  Launch fromPipe = launch({"scalepic", "-@", "/dev/stdin"});
  fromPipe.stdinPipe = true;
  Child c = start(work, side, fromPipe);
  const std::string args = "in.pic from-args\n";
  ASSERT_EQ(write(c.in, args.data(), args.size()), ssize_t(args.size()));
  EXPECT_EQ(ending(finish(c)), "exit 0") << readFile(c.errFile);
  EXPECT_EQ(readFile(work.file("from-args")), in);
  for (const auto& [name, what] : listing(work.path())) EXPECT_FALSE(isTemporary(name)) << name;
}

}  // namespace
