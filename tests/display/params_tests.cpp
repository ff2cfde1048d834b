// The display parameter file "display.par" and its keywords.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>

#include "tests/display/DisplayTest.h"

namespace {

// Each test runs in its own directory, with no settings file and PRMSPATH unset, over a display
// record whose window is the whole of a 640 x 480 screen.
class Params : public ::testing::Test {
 protected:
  // The current directory is saved before chdir, since getDispParams looks for display.par in the
  // current directory and the tests write their own there. TearDown goes back before dir is
  // destroyed.
  void SetUp() override {
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    unsetenv("PRMSPATH");
    unsetenv("ERROR");
    setSettingsFile(dir.file("none.env").c_str());
    resetErrorDestination();
    d.window = {640, 480, 0, 0, 639, 479, 4.0f, 3.0f};
  }
  void TearDown() override {
    EXPECT_EQ(chdir(home), 0);
    unsetenv("PRMSPATH");
    setSettingsFile(nullptr);
  }
  // Reads the parameters over a record full of junk; the messages go to *messages.
  DispParams read(std::string* messages = nullptr) {
    DispParams p;
    // The junk shows any field that getDispParams leaves unset: a forgotten default would read as
    // 0x5A bytes and not as a plausible zero.
    memset(&p, 0x5A, sizeof p);
    testing::internal::CaptureStderr();
    getDispParams(&d, &p);
    const std::string err = testing::internal::GetCapturedStderr();
    if (messages)
      *messages = err;
    else
      EXPECT_EQ(err, "");
    return p;
  }

  char home[PATH_MAX];
  TempDir dir;
  Display d{};
};

TEST_F(Params, DefaultsWithoutAFile) {
  // The window and shrink defaults come from the display itself, so shrink 2 comes back as
  // shrinkfactor 2, while filtertype is 1 although the display's own type is 0.
  d.shrink = 2;
  const DispParams p = read();
  EXPECT_EQ(p.screenxres, 640);
  EXPECT_EQ(p.screenyres, 480);
  EXPECT_EQ(p.screenxoffset, 0);
  EXPECT_EQ(p.screenyoffset, 0);
  EXPECT_EQ(p.screenxsize, 4.0f);
  EXPECT_EQ(p.screenysize, 3.0f);
  EXPECT_EQ(p.screenflag, 1);
  EXPECT_EQ(p.filtertype, 1);
  EXPECT_EQ(p.diskflag, 1);
  EXPECT_STREQ(p.diskname, "IMAGE.6rn");
  EXPECT_EQ(p.reconsflag, 1);
  EXPECT_EQ(p.ditherflag, 0);
  EXPECT_EQ(p.shrinkfactor, 2);
  EXPECT_EQ(d.window.xres, 640);
  EXPECT_EQ(d.window.x1, 639);
  EXPECT_EQ(d.shrink, 2);
}

TEST_F(Params, AParameterFileThatIsNoFileIsPassedOver) {
  // Said so, and read as no file: the window stays the display's.
  ASSERT_EQ(mkdir("display.par", 0700), 0);
  std::string msg;
  DispParams p = read(&msg);
  EXPECT_EQ(msg, "getDispParams: 'display.par' is a directory, not a regular file; it is not read\n");
  EXPECT_EQ(p.screenxres, 640);
  EXPECT_EQ(d.window.xres, 640);
}

TEST_F(Params, Keywords) {
  struct Case {
    const char* text;
    std::function<void(const DispParams&)> check;
    const char* messages;
  };
  // Of these words only "on" sets a flag; "ON", "yes", "no" and "off" clear it. shrinkfactor is
  // held to 0 to 13, even for a number too large for 32 bits. Numbers stop at the first character
  // that does not fit, so 12abc is 12 and x is 0. A keyword without a value changes nothing. An
  // unknown filtertype is reported and the earlier one stays. A # opens a comment line only as its
  // very first character; after a space it is read as a keyword.
  const Case cases[] = {
      {"ditherflag on\n", [](const DispParams& p) { EXPECT_EQ(p.ditherflag, 1); }, ""},
      {"ditherflag on\nditherflag ON\n", [](const DispParams& p) { EXPECT_EQ(p.ditherflag, 0); }, ""},
      {"ditherflag on\nditherflag yes\n", [](const DispParams& p) { EXPECT_EQ(p.ditherflag, 0); }, ""},
      {"screenflag off\ndiskflag no\nreconsflag on\n",
       [](const DispParams& p) {
         EXPECT_EQ(p.screenflag, 0);
         EXPECT_EQ(p.diskflag, 0);
         EXPECT_EQ(p.reconsflag, 1);
       },
       ""},
      {"shrinkfactor 40\n", [](const DispParams& p) { EXPECT_EQ(p.shrinkfactor, 13); }, ""},
      {"shrinkfactor -2\n", [](const DispParams& p) { EXPECT_EQ(p.shrinkfactor, 0); }, ""},
      {"shrinkfactor 99999999999\n", [](const DispParams& p) { EXPECT_EQ(p.shrinkfactor, 13); }, ""},
      {"screenxres 320 # half the width\n", [](const DispParams& p) { EXPECT_EQ(p.screenxres, 320); }, ""},
      {"  screenyres\t\t200\r\n", [](const DispParams& p) { EXPECT_EQ(p.screenyres, 200); }, ""},
      {"screenxoffset -10\nscreenyoffset 12abc\n",
       [](const DispParams& p) {
         EXPECT_EQ(p.screenxoffset, -10);
         EXPECT_EQ(p.screenyoffset, 12);
       },
       ""},
      {"screenxsize 2.5\nscreenysize x\n",
       [](const DispParams& p) {
         EXPECT_EQ(p.screenxsize, 2.5f);
         EXPECT_EQ(p.screenysize, 0.0f);
       },
       ""},
      {"screenxres\n\n# screenxres 10\n", [](const DispParams& p) { EXPECT_EQ(p.screenxres, 640); }, ""},
      {"filtertype NULL\n", [](const DispParams& p) { EXPECT_EQ(p.filtertype, -1); }, ""},
      {"filtertype NHNV\n", [](const DispParams& p) { EXPECT_EQ(p.filtertype, 0); }, ""},
      {"filtertype AHSV\n", [](const DispParams& p) { EXPECT_EQ(p.filtertype, 2); }, ""},
      {"filtertype 4\n", [](const DispParams& p) { EXPECT_EQ(p.filtertype, 4); }, ""},
      {"filtertype 3\nfiltertype ahnv\n", [](const DispParams& p) { EXPECT_EQ(p.filtertype, 3); },
       "getDispParams: unknown filtertype - 'ahnv'\n"},
      {"diskname out.6rn\n", [](const DispParams& p) { EXPECT_STREQ(p.diskname, "out.6rn"); }, ""},
      {"Screenxres 10\nscreenxres 20\n# fine\n #not a comment\n",
       [](const DispParams& p) { EXPECT_EQ(p.screenxres, 20); },
       "setDispParams: unknown display command 'Screenxres'\n"
       "setDispParams: unknown display command '#not'\n"},
  };
  for (const Case& c : cases) {
    // Reading stores the parameters back in d.window, where the next read takes its defaults.
    // Without this reset the 320 of one case would turn up in the later case that expects 640.
    d.window = {640, 480, 0, 0, 639, 479, 4.0f, 3.0f};
    writeFile("display.par", c.text);
    std::string messages;
    const DispParams p = read(&messages);
    c.check(p);
    EXPECT_EQ(messages, c.messages) << c.text;
  }
}

TEST_F(Params, TheDisplayTakesTheWindowAndShrink) {
  writeFile("display.par",
            "screenxres 320\nscreenyres 200\nscreenxoffset 100\nscreenyoffset 50\n"
            "screenxsize 8\nscreenysize 6\nshrinkfactor 3\nfiltertype NULL\nditherflag on\n");
  const DispParams p = read();
  EXPECT_EQ(d.window.xres, 320);
  EXPECT_EQ(d.window.yres, 200);
  EXPECT_EQ(d.window.xoff, 100);
  EXPECT_EQ(d.window.yoff, 50);
  EXPECT_EQ(d.window.xsize, 8.0f);
  EXPECT_EQ(d.window.ysize, 6.0f);
  EXPECT_EQ(d.shrink, 3);
  // The rest stays with the caller.
  EXPECT_EQ(p.filtertype, -1);
  EXPECT_EQ(p.ditherflag, 1);
  EXPECT_EQ(d.filterType, 0);
  EXPECT_EQ(d.ditherFlag, 0);
  // The corner is not worked out again from the new size: xres is 320 here, yet x1 keeps the 639
  // of SetUp. clipScreen is what fills in the corners.
  EXPECT_EQ(d.window.x1, 639);
}

TEST_F(Params, CurrentDirectoryBeforeParameterPath) {
  TempDir prms;
  writeFile(prms.file("display.par"), "screenxres 100\n");
  setenv("PRMSPATH", prms.path().c_str(), 1);
  // With no file in the current directory the one in PRMSPATH is read; once a local file exists,
  // its value wins for the same keyword.
  EXPECT_EQ(read().screenxres, 100);
  writeFile("display.par", "screenxres 200\n");
  EXPECT_EQ(read().screenxres, 200);
}

TEST_F(Params, LongLinesAndNames) {
  // A line is read 99 characters at a time: the name keeps what the first piece holds, and the
  // rest, one word, is skipped.
  writeFile("display.par", "diskname " + std::string(120, 'a') + "\n");
  DispParams p = read();
  // The keyword and its space take 9 of the 99 characters, which leaves 90 for the name. The other
  // 30 come back as a line of one word, a keyword without a value, and give no message.
  EXPECT_EQ(std::string(p.diskname), std::string(90, 'a'));

  // Given directly, a longer name is cut to the 99 characters the buffer holds.
  setDispParams(&p, "diskname", std::string(150, 'b').c_str());
  EXPECT_EQ(std::string(p.diskname), std::string(99, 'b'));
}

TEST_F(Params, NullDisplay) {
  DispParams p;
  // EXPECT_EXIT runs the call in a child process, so the exit with code 92 does not end the tests.
  // The anchors demand that the message is all that was written.
  EXPECT_EXIT(getDispParams(nullptr, &p), testing::ExitedWithCode(92), "^getDispParams: got a NULL display\n$");
}

}  // namespace
