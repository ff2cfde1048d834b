// Every program with the user's own files, end to end: an output that is one of the inputs (the
// screen file and "-" among them) is refused before anything is touched, and so is the message
// file; a run that fails, is interrupted by any signal that ends a program, is killed or reaches
// the file-size limit leaves every path as it was (its outputs are anonymous until kept);
// devices and FIFOs are written in place and never removed; inputs that are no regular files
// are refused by name, never waited on; the screen file is replaced only when it is a screen; a
// run that succeeds replaces the old file with its permissions, and through a link writes the
// link's target.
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

#include "tests/support/Launch.h"
#include "tests/support/ToolTest.h"
#include "tests/tools/png/PngTestFiles.h"

namespace {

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
    // Scenes that include a device and a FIFO.
    auto include = [](const std::string& name) {
      std::string p("\xff\0\0\0", 4);
      const uint32_t n = uint32_t(name.size() + 1);
      for (int i = 0; i < 4; ++i) p += char((n >> (8 * i)) & 0xff);
      return p + name + '\0' + (n % 2 ? "\0" : "");
    };
    writeFile(work.file("zero.pac"), include("/dev/zero"));
    writeFile(work.file("fifo.pac"), include("fifo"));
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
    Env env = {};
  };
  // fusepic -s writes the screen file too: it is one of the run's outputs.
  auto screen = [](const char* name) { return Env{{"WINDOW_KORV", "640 480"}, {"SCREEN_KORV", name}}; };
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
      // "-" is a standard stream, and that stream is the file.
      {{"png2pic", "-", "x.png"}, "png2pic: input and output are the same file '-' 'x.png'\n", "x.png"},
      {{"pic2png", "in.pic", "-"}, "pic2png: input and output are the same file 'in.pic' '-'\n", "", "in.pic"},
      {{"scalepic", "-r", "2", "2", "-", "link.pic"}, "scalepic: input and output are the same file '-' 'link.pic'\n",
       "in.pic"},
      {{"mksample", "-", "-"}, "mksample: two outputs are the same file '-' '-'\n"},
      {{"fusepic", "-s", "in.pic", "fg.pic", "out"}, "fusepic: two outputs are the same file 'out' 'out'\n", "", "",
       screen("out")},
      {{"fusepic", "-s", "in.pic", "fg.pic", "out"}, "fusepic: input and output are the same file 'in.pic' 'link.pic'\n",
       "", "", screen("link.pic")},
      // No file can be made without a name.
      {{"scalepic", "in.pic", ""}, "scalepic: Cannot create ''\n"},
      {{"png2pic", "x.png", ""}, "png2pic: Cannot create ''\n"},
  };
  const Listing before = listing(work.path());
  for (const Case& c : cases) {
    Launch l = launch(c.args, c.env);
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
      {{"scalepic", "missing.pic", "out"}, "exit 10", "copyFile: Cannot open 'missing.pic'\ncopyFile: No such file or directory\n"},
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
       "attachDisplay: WINDOW_KORV value garbled\nattachDisplay: set WINDOW_KORV to the video mode to show, its width "
       "and height: 320 200, 640 400, 640 480, 800 600, 1024 768, 1280 1024\nfusepic: Error opening display\n",
       badDisplay},
      {{"png2pic", "cut.png", "out"}, "exit 13", "png2pic: Error reading 'cut.png': unexpected end of file\n"},
      {{"pic2png", "short.pic", "out"}, "exit 13",
       "TAVfstrm2rgba8: Error in file read\npic2png: Error at scanline 2\n"},
      {{"mksample", "out", "no/dir/b.png"}, "exit 11",
       "creatFD: Cannot create file 'no/dir/b.png'\ncreatFD: No such file or directory\n"},
      {show, "exit 92", noScreen("link.png", notPng), screen("link.png")},
      {show, "exit 92", noScreen("fifo", "is a FIFO, not a regular file"), screen("fifo")},
      {show, "exit 92", noScreen("dir", "is a directory, not a regular file"), screen("dir")},
      {show, "exit 14", "vbeClose: Error writing screen file 'no/dir/s.png'\nvbeClose: No such file or directory\n",
       screen("no/dir/s.png")},
      // Inputs that are no regular files, and a colour map cut short.
      {{"scalepic", "-r", "2", "2", "dir", "out"}, "exit 10", "TAVopenImage: 'dir' is a directory, not a regular file\n"},
      {{"scalepic", "dir", "out"}, "exit 13", "copyFile: Error reading file 'dir'\ncopyFile: Is a directory\n"},
      // A device or a FIFO could give bytes for ever, or hold the run up in open(): only
      // standard input may be one.
      {{"scalepic", "/dev/zero", "out"}, "exit 10", "copyFile: '/dev/zero' is a character device, not a regular file\n"},
      {{"scalepic", "fifo", "out"}, "exit 10", "copyFile: 'fifo' is a FIFO, not a regular file\n"},
      {{"png2pic", "fifo", "out"}, "exit 10", "png2pic: 'fifo' is a FIFO, not a regular file\n"},
      {{"umbragen", "/dev/zero", "out"}, "exit 34", "pacInclude: '/dev/zero' is a character device, not a regular file\n"},
      {{"umbragen", "zero.pac", "out"}, "exit 35", "pacInclude: '/dev/zero' is a character device, not a regular file\n"},
      {{"umbragen", "fifo.pac", "out"}, "exit 35", "pacInclude: 'fifo' is a FIFO, not a regular file\n"},
      {{"pic2mip", "fifo", "out"}, "exit 10", "TAVopenImage: 'fifo' is a FIFO, not a regular file\n"},
      {{"fusepic", "in.pic", "fifo", "out"}, "exit 10", "TAVopenImage: 'fifo' is a FIFO, not a regular file\n"},
      {{"pic2png", "-p", "2", "2", "dir", "out"}, "exit 10", "PIXopenImage: 'dir' is a directory, not a regular file\n"},
      {{"pic2png", "shortmap.pic", "out"}, "exit 10", "TAVgetCMap: Error reading colormap\n"},
      {{"scalepic", "-@", "dir"}, "exit 90",
       "scalepic: file dir is a directory\nUsage: scalepic [-r xRes yRes] [-T title] inImgFile outImgFile\n"},
  };
  for (const Case& c : cases) expectFailsLeavingAll(launch(c.args, c.env), c.ending, c.err);
  EXPECT_EQ(run(launch({"picinfo", "fifo"})).ending, "exit 10");
  // Listings of such files end at once too.
  const std::string noInclude = "pacdump: the include packet at offset 0 cannot be followed\n";
  for (const auto& [args, err] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"pacdump", "/dev/zero"}, "pacInclude: '/dev/zero' is a character device, not a regular file\n"},
           {{"pacdump", "zero.pac"}, "pacInclude: '/dev/zero' is a character device, not a regular file\n" + noInclude},
           {{"pacdump", "fifo.pac"}, "pacInclude: 'fifo' is a FIFO, not a regular file\n" + noInclude}}) {
    Run r = run(launch(args));
    EXPECT_EQ(r.ending, "exit 10");
    EXPECT_EQ(r.err, err);
  }
}

// A write beyond the file-size limit fails as a write error (14 in every program), names the
// file with the system's reason, and takes nothing with it. The image streams' first write after
// the 1 KB header brings the file to 16 KiB: 15360 bytes.
TEST_F(UserFiles, TheFileSizeLimitEndsTheRunAsAWriteError) {
  writeFile(work.file("big"), std::string(20000, 'b'));
  ASSERT_EQ(run(launch({"mkscene", "scene.pac"})).ending, "exit 0");
  const std::string tooLarge = "': File too large\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"scalepic", "big", "out"}, "copyFile: Error writing file 'out'\ncopyFile: File too large\n"},
      {{"scalepic", "-r", "300", "300", "in.pic", "out"}, "fileFlush: write error (15360 bytes)\nfileFlush: 'out" + tooLarge},
      {{"png2pic", "-f", "rgba8", "big.png", "out"}, "fileFlush: write error (15360 bytes)\nfileFlush: 'out" + tooLarge},
      {{"fusepic", "noisy.pic", "fg.pic", "out"}, "fileFlush: write error (15360 bytes)\nfileFlush: 'out" + tooLarge},
      {{"pic2mip", "noisy.pic", "out"}, "fileFlush: write error (15228 bytes)\nfileFlush: 'out" + tooLarge},
      {{"pic2png", "noisy.pic", "out"}, "pic2png: Error writing 'out" + tooLarge},
      {{"mksample", "out", "b.png"}, "mksample: Error writing 'b.png" + tooLarge},
      {{"pac2pic", "scene.pac", "out"}, "fileFlush: write error (15360 bytes)\nfileFlush: 'out" + tooLarge},
      {{"umbragen", "scene.pac", "out"}, "flushStream: file write error\nflushStream: 'out" + tooLarge +
                                             "shdgenpl: Error in PL packet write\numbragen pass2: Error in shdvolpl\n"},
  };
  writeNativeImage(work.file("noisy.pic"), fixImage(200, 100, fixPattern(200, 100)));
  writeFile(work.file("big.png"), pngBytes(patternPng("big", PNG_COLOR_TYPE_RGB_ALPHA, 8, 64, 64)));
  for (const Case& c : cases) {
    Launch l = launch(c.args);
    l.fileLimit = c.args[0] == "umbragen" ? 1024 : 4096;
    expectFailsLeavingAll(l, "exit 14", c.err);
  }
}

// Every signal whose default action ends a program ends the run as it would, and takes the
// run's files with it. The outputs are anonymous until kept, so a run caught writing shows
// nothing of them in the directory.
TEST_F(UserFiles, AnInterruptedRunLeavesEveryPathAsItWas) {
  // Runs long enough to be caught writing, on small files.
  writeFlat("flat.pic", 2, 2);
  writeFlat("tall.pic", 8000, 32000);
  writeFlat("huge.pic", 16000, 32000);
  writeFile(work.file("stalled.png"), pngBytes(patternPng("s", PNG_COLOR_TYPE_RGB_ALPHA, 8, 300, 300)));
  ASSERT_EQ(run(launch({"mkscene", "scene.pac"})).ending, "exit 0");
  struct Case {
    std::vector<std::string> args;
    int sig;
    std::string ending;
    std::string input = "";   // fed to a standard input that then stalls
  };
  const std::string png = readFile(work.file("stalled.png"));
  // The scene, then packets that keep the input walk going until the run is stopped.
  const std::string scene = readFile(work.file("scene.pac")) + std::string("\x28\0\0\0\x00\x10\0\0", 8);
  const std::vector<std::string> scale = {"scalepic", "-r", "16000", "16000", "flat.pic", "out"};
  const std::vector<std::string> stalled = {"png2pic", "-", "out"};
  const std::vector<std::string> shadows = {"umbragen", "-", "out"};
  const std::vector<Case> cases = {
      // Ctrl-C in the image programs ends the run through its break handler.
      {scale, SIGINT, "exit 9"},
      {scale, SIGTERM, "signal 15"},
      {{"pic2mip", "-r", "4", "3", "tall.pic", "out"}, SIGHUP, "signal 1"},
      // Standard input stalled after the header: the run waits with its output made.
      {stalled, SIGTERM, "signal 15", png.substr(0, 4096)},
      {stalled, SIGINT, "exit 9", png.substr(0, 4096)},
      {{"pic2png", "huge.pic", "out"}, SIGPIPE, "signal 13"},
      // The shadow generator's kind has no break handler: Ctrl-C ends it as the signal would.
      {{"skelshadow", "-W", "in.pic", "out"}, SIGINT, "signal 2", "x"},
      {{"skeltool", "-W", "in.pic", "out"}, SIGQUIT, "signal 3", "x"},
      // The other signals that end a program: a CPU-time limit, the user's own, the timers.
      {scale, SIGXCPU, "signal 24"},
      {stalled, SIGUSR1, "signal 10", png.substr(0, 4096)},
      {shadows, SIGUSR2, "signal 12", scene},
      {shadows, SIGALRM, "signal 14", scene},
      {{"skelshadow", "-W", "in.pic", "out"}, SIGVTALRM, "signal 26", "x"},
      {scale, SIGPROF, "signal 27"},
      {shadows, SIGRTMIN + 3, "signal " + std::to_string(SIGRTMIN + 3), scene},
  };
  for (const Case& c : cases) {
    for (bool old : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(c.args) + " signal " + std::to_string(c.sig) + (old ? " over an old output" : ""));
      unlink(work.file("out").c_str());
      if (old) writeFile(work.file("out"), "the old output");
      const Listing before = listing(work.path());
      Launch l = launch(c.args);
      l.stdinPipe = !c.input.empty();
      Child child = start(work, side, l);
      if (l.stdinPipe) {
        ASSERT_EQ(write(child.in, c.input.data(), c.input.size()), ssize_t(c.input.size()));
      }
      ASSERT_TRUE(waitUntilWriting(work, child)) << readFile(child.errFile);
      kill(child.pid, c.sig);
      EXPECT_EQ(ending(finish(child)), c.ending) << readFile(child.errFile);
      EXPECT_EQ(changes(before, listing(work.path())), "");
    }
  }
}

// SIGKILL cannot be caught: whenever it comes, the outputs and cap files it leaves are
// anonymous ones, which go with the process. The old output stays as it was.
TEST_F(UserFiles, SigkillAtAnyMomentOfALargeRunLeavesNothing) {
  writeNativeImage(work.file("noise.pic"), fixImage(700, 700, fixPattern(700, 700, 7)));
  ASSERT_EQ(run(launch({"mkscene", "scene.pac"})).ending, "exit 0");
  std::string scene;
  for (const std::string one = readFile(work.file("scene.pac")); scene.size() < (12u << 20);) scene += one;
  writeFile(work.file("big.pac"), scene);
  struct Case {
    std::vector<std::string> args;
    std::vector<long long> moments;   // the size of the largest file the run writes, in bytes
    size_t files = 1;                 // the files it has made by then
  };
  const std::vector<Case> cases = {
      // About 30 MB of noise in 6-byte runs.
      {{"scalepic", "-r", "2200", "2200", "noise.pic", "out"}, {0, 1 << 20, 12 << 20, 24 << 20}},
      // The scene copied (12 MB), then each light's shadows after it; its two cap files beside.
      {{"umbragen", "big.pac", "out"}, {0, 4 << 20, 20 << 20, 40 << 20}, 3},
  };
  for (const Case& c : cases) {
    for (long long moment : c.moments) {
      SCOPED_TRACE(testing::PrintToString(c.args) + " killed at " + std::to_string(moment));
      writeFile(work.file("out"), "the old output");
      const Listing before = listing(work.path());
      Child child = start(work, side, launch(c.args));
      bool reached = false;
      for (int i = 0; i < 200000 && !reached; ++i) {
        const std::vector<long long> sizes = unnamedFileSizes(child.pid, work.path());
        reached = sizes.size() >= (moment > 0 ? c.files : 1) && sizes[0] >= moment;
        if (!reached) usleep(100);
      }
      EXPECT_TRUE(reached) << "the run ended first";
      kill(child.pid, SIGKILL);
      EXPECT_EQ(ending(finish(child)), reached ? "signal 9" : "exit 0");
      EXPECT_EQ(changes(before, listing(work.path())), "");
    }
  }
}

// The message file (ERROR) is never one of the run's inputs or outputs, however it is named:
// the messages stay on standard error after a line that says why, and the file is untouched,
// before the file names are read (a usage error) as after.
TEST_F(UserFiles, TheMessageFileIsNeverOneOfTheRunsFiles) {
  ASSERT_EQ(run(launch({"mkscene", "scene.pac"})).ending, "exit 0");
  const std::string scene = readFile(work.file("scene.pac"));
  // A damaged scene: its last packet claims a negative length.
  writeFile(work.file("cut.pac"), scene + std::string("\x28\0\0\0\xff\xff\xff\xff", 8));
  auto note = [](const std::string& name) {
    return "Error: error file '" + name + "' is one of the run's files, messages go to standard error\n";
  };
  const std::string cut = "getPacketHeader: negative payload length (-1)\n";
  struct Case {
    std::vector<std::string> args;
    std::string errorFile, ending, err;
  };
  const std::vector<Case> cases = {
      {{"umbragen", "cut.pac", "out"}, "cut.pac", "exit 35", note("cut.pac") + cut},
      {{"umbragen", "cut.pac", "out"}, "out", "exit 35", note("out") + cut},
      {{"scalepic", "-r", "4", "6", "short.pic", "out"}, "./out", "exit 13",
       note("./out") + "TAVfstrm2rgba8: Error in file read\nscalepic: Error at scanline 2\n"},
      {{"scalepic", "-q", "in.pic", "out"}, "link.pic", "exit 90",
       note("link.pic") + "scalepic: '-q' unknown option\nUsage: scalepic [-r xRes yRes] [-T title] inImgFile outImgFile\n"},
  };
  for (const Case& c : cases) expectFailsLeavingAll(launch(c.args, {{"ERROR", c.errorFile}}), c.ending, c.err);
  // Any other file takes the messages, as always.
  Run r = run(launch({"umbragen", "cut.pac", "out"}, {{"ERROR", side.file("messages")}}));
  EXPECT_EQ(r.ending, "exit 35");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(side.file("messages")), cut);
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
      {{"scalepic", "-r", "2", "2", "in.pic", "full"}, "exit 14",
       "TAVputHeader: Error writing header\nTAVputHeader: 'full': No space left on device\n"},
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
