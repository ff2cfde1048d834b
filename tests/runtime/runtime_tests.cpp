// Unit tests of the common runtime.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/harnessHooks.h"
#include "runtime/runtimeLib.h"
#include "tests/support/Subprocess.h"

namespace {

// Checks the runtime's services by what can be seen from outside: returned values, captured
// standard output and error, files in a scratch directory and the global byte counters. Error
// destination, settings file, clock and block limit are process-wide, so the fixture or the test
// itself puts them into a known state before use. Code that ends the process runs in the child of
// EXPECT_EXIT, which checks status and messages; the parent then inspects the files the child
// left. vformat serves the formatting test by running the va_list printer into a string.
std::string vformat(const char* fmt, ...) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  va_list ap;
  va_start(ap, fmt);
  fprintv(f, fmt, ap);
  va_end(ap);
  // Closing the memory stream sets buf and len to their final values, so the copy comes after it.
  // The buffer belongs to the caller and must be freed.
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

// Every test starts with the error destination undecided and no ERROR or STAMP setting.
class Runtime : public ::testing::Test {
 protected:
  // ERROR is cleared before the destination is reset, so the next message decides from a clean
  // environment. The settings file is a name that does not exist in the fresh directory, which
  // keeps settings of the machine out of the tests.
  void SetUp() override {
    unsetenv("ERROR");
    unsetenv("STAMP");
    setSettingsFile(noSettings.c_str());
    resetErrorDestination();
  }
  // Runs before the members are destroyed, so the settings name is withdrawn while its string is
  // still alive.
  void TearDown() override {
    resetErrorDestination();
    setSettingsFile(nullptr);
  }
  // Must stay declared before noSettings, whose initializer uses it; members are built in order of
  // declaration.
  TempDir dir;
  std::string noSettings = dir.file("none.env");
};

TEST_F(Runtime, FprintvConversions) {
  // Mixes long, string and unsigned arguments: each must be taken from the va_list with its own
  // type, or those after it would be misread.
  EXPECT_EQ(vformat("%s: %ld byte %s exceeds %u byte maximum!\n", "getLBytes", 65501L, "buffer", 65500u),
            "getLBytes: 65501 byte buffer exceeds 65500 byte maximum!\n");
  EXPECT_EQ(vformat("x=%d, y=%5.2f, tail text", 7, 1.5), "x=7, y= 1.50, tail text");
  // Octal 8 is 10, hexadecimal 255 is ff and 4096 is 1000, which run together to A10ff1000.
  EXPECT_EQ(vformat("%c%o%x%lx", 'A', 8, 255, 4096L), "A10ff1000");
  EXPECT_EQ(vformat("%e|%g", 1.0, 0.5), "1.000000e+00|0.5");
  // A doubled percent sign is one sign when a conversion follows in the segment, else both.
  EXPECT_EQ(vformat("100%% of %d", 3), "100% of 3");
  EXPECT_EQ(vformat("100%% done"), "100%% done");
  // Letters that are not conversions for this printer: the text stands as written.
  EXPECT_EQ(vformat("%X and %p and %n"), "%X and %p and %n");
  EXPECT_EQ(vformat("%-8s|", "ab"), "ab      |");
  // A segment the C library would read otherwise stands as written; its argument is used up.
  EXPECT_EQ(vformat("%i f then %d", 1.0, 7), "%i f then 7");
  EXPECT_EQ(vformat("%ls|%d", "wide", 3), "%ls|3");
}

// parseFmt returns the position just past one segment, which ends with its conversion or with the
// text, and stores the kind of argument. In "abc %ld tail" the conversion ends at 7 with type l;
// the rest ends at 12 with type 0. In the second text the doubled percent sign is passed over, so
// the x after it is no conversion and the segment runs on to the g at 8. The initial z would show
// a type that was not stored.
TEST_F(Runtime, ParseFmtSegments) {
  char type = 'z';
  const char* f = "abc %ld tail";
  EXPECT_EQ(parseFmt(f, &type), f + 7);
  EXPECT_EQ(type, 'l');
  EXPECT_EQ(parseFmt(f + 7, &type), f + 12);
  EXPECT_EQ(type, 0);
  const char* g = "%%x %5.1g";
  EXPECT_EQ(parseFmt(g, &type), g + 9);
  EXPECT_EQ(type, 'f');
}

TEST_F(Runtime, ErrorDestinations) {
  testing::internal::CaptureStderr();
  Error("to %s\n", "stderr");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");

  // Without the reset the choice made for the previous message could still stand, and the new
  // ERROR value would not be tested.
  resetErrorDestination();
  setenv("ERROR", "STDOUT", 1);
  testing::internal::CaptureStdout();
  Error("to %s\n", "stdout");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");

  resetErrorDestination();
  setenv("ERROR", "STDERR", 1);
  testing::internal::CaptureStderr();
  Error("again\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "again\n");
}

// Only the first message empties the file; the second is added to it. errno must survive Error, so
// that a caller can still report the system's reason after its own message. Two different values
// are used, so restoring a fixed one would not pass.
TEST_F(Runtime, ErrorFileEmptiedThenAppendedAndErrnoKept) {
  std::string path = dir.file("err.txt");
  writeFile(path, "old contents\n");
  setenv("ERROR", path.c_str(), 1);
  errno = ENOENT;
  Error("first %d\n", 1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(readFile(path), "first 1\n");
  errno = EACCES;
  Error("second\n");
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(readFile(path), "first 1\nsecond\n");
}

TEST_F(Runtime, LowerCaseStderrIsAFileName) {
  // The name is relative, so the test moves into the scratch directory to have the file made
  // there, and leaves it again at the end.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  setenv("ERROR", "stderr", 1);
  Error("in a file\n");
  EXPECT_EQ(readFile(dir.file("stderr")), "in a file\n");
  ASSERT_EQ(chdir("/"), 0);
}

// The complaint about the error file goes to standard error, where EXPECT_EXIT reads it, and the
// anchored pattern shows that the message "x" itself is not printed. The first path fails for its
// missing directory, the second for a name of 5000 characters.
TEST_F(Runtime, ErrorFileThatCannotBeOpenedExitsWithOne) {
  std::string path = dir.file("missing/err.txt");
  setenv("ERROR", path.c_str(), 1);
  EXPECT_EXIT(Error("x\n"), testing::ExitedWithCode(1),
              "^Error: Can't open error file '" + path + "' for output!\n$");
  std::string longName = dir.path() + "/" + std::string(5000, 'e');
  setenv("ERROR", longName.c_str(), 1);
  EXPECT_EXIT(Error("x\n"), testing::ExitedWithCode(1), "Can't open error file");
}

TEST_F(Runtime, SettingsFileLookup) {
  std::string path = dir.file("korv.env");
  // The name and its blank take 5 characters, so a line of 127 leaves 122 of the 130 v's as the
  // value. The other eight are read as the next line.
  std::string longLine = "LONG " + std::string(130, 'v') + "\n";
  writeFile(path,
            "  \n"
            "   PRMSPATH    /some dir/with blanks  \n"
            "ERRFILE korverr.txt\r\n"
            "SPACED  inner  blanks \t \r\n"
            "BARE\r\n"
            "error lower\n"
            "EMPTY\n"
            "TWICE first\n"
            "TWICE second\n"
            "FROMENV file\n" +
                longLine + "vvvvvvv TAIL\n");
  setSettingsFile(path.c_str());
  // FROMENV is also in the file with another value; the environment must win.
  setenv("FROMENV", "env", 1);
  // A value keeps its inner blanks and ends before trailing blanks and a DOS line end.
  EXPECT_STREQ(ourGetEnv("PRMSPATH"), "/some dir/with blanks");
  EXPECT_STREQ(ourGetEnv("ERRFILE"), "korverr.txt");
  EXPECT_STREQ(ourGetEnv("SPACED"), "inner  blanks");
  // A name without a value gives an empty string, not null, so callers can tell a bare setting
  // from an absent one.
  EXPECT_STREQ(ourGetEnv("BARE"), "");
  EXPECT_STREQ(ourGetEnv("EMPTY"), "");
  EXPECT_STREQ(ourGetEnv("TWICE"), "first");
  EXPECT_STREQ(ourGetEnv("FROMENV"), "env");
  EXPECT_EQ(ourGetEnv("ERROR"), nullptr);   // names are case-sensitive
  EXPECT_EQ(ourGetEnv(nullptr), nullptr);
  // The 128th character of a long line begins a line of its own.
  EXPECT_EQ(std::string(ourGetEnv("LONG")), std::string(122, 'v'));
  // If a miss left the file open, 2000 of them would pass the common limit of 1024 descriptors,
  // and the lookup of TWICE below would fail.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(ourGetEnv("NOT_THERE"), nullptr);
  EXPECT_STREQ(getDefault("NOT_THERE", "dflt"), "dflt");
  EXPECT_STREQ(getDefault("TWICE", "dflt"), "first");
  unsetenv("FROMENV");
  std::string absent = dir.file("absent.env");
  setSettingsFile(absent.c_str());
  // PRMSPATH was found in the previous file, so this shows that no value outlives a change of
  // settings file.
  EXPECT_EQ(ourGetEnv("PRMSPATH"), nullptr);
}

TEST_F(Runtime, SettingsFileThatIsNoRegularFileIsNone) {
  // A FIFO without a writer would hold the lookup (and so every message) for ever; the child
  // is stopped by the alarm if it waits.
  const std::string fifo = dir.file("fifo.env");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, dir.path()}) {
    // A lookup that waits is ended by the alarm's signal, which is no exit with 0; one that finds
    // a value exits with 3. The message must still reach standard error, since Error looks up its
    // destination through the same settings.
    EXPECT_EXIT(
        {
          alarm(10);
          setSettingsFile(path.c_str());
          const bool none = ourGetEnv("PRMSPATH") == nullptr;
          Error("message\n");
          _exit(none ? 0 : 3);
        },
        testing::ExitedWithCode(0), "^message\n$")
        << path;
  }
}

TEST_F(Runtime, AccountingTotals) {
  int32_t base = byteCnt;
  int32_t baseHigh = highCnt;
  void* a = getBytes(100);
  void* b = getBytes(50);
  freeBytes(a);
  EXPECT_EQ(byteCnt - base, 50);
  // A lower bound only, since an earlier test may have pushed the peak higher than these 150
  // bytes.
  EXPECT_GE(highCnt, base + 150);
  EXPECT_GE(highCnt, baseHigh);
  int32_t high = highCnt;
  freeBytes(b);
  EXPECT_EQ(byteCnt, base);
  // Freeing lowers the current count but never the peak.
  EXPECT_EQ(highCnt, high);
}

// The maximum is inclusive: 65500 bytes are granted and 65501 end the process.
TEST_F(Runtime, MaximumBlockSize) {
  setMaxBlockSize(65500);
  freeBytes(getLBytes(65500));
  EXPECT_EXIT(getLBytes(65501), testing::ExitedWithCode(1),
              "^getLBytes: 65501 byte buffer exceeds 65500 byte maximum!\n$");
  int32_t base = byteCnt;
  // The size is head + element * (count - 1), as the head already contains one element: 10 + 4 * 0
  // = 10 here, 10 + 4 * 2 = 18 for three, and 10 - 4 = 6 for none.
  Object* o = newObjectIIV(10, 4, 1);
  EXPECT_EQ(byteCnt - base, 10);
  freeObject(o);
  o = newObjectIIV(10, 4, 3);
  EXPECT_EQ(byteCnt - base, 18);
  freeObject(o);
  o = newObjectIIV(10, 4, 0);   // the head declares one element
  EXPECT_EQ(byteCnt - base, 6);
  freeObject(o);
  // 10 + 4 * 0x40000000 is 4294967306, which 32 bits would wrap to 10 and let pass; the size must
  // be worked out in a wider type.
  EXPECT_EXIT(newObjectIIV(10, 4, 0x40000001), testing::ExitedWithCode(1),
              "^newObjectIIV: 4294967306 byte object exceeds 65500 byte maximum!\n$");
  // 2 - 4 gives -2. A negative size is refused with the same message, although it is below the
  // maximum.
  EXPECT_EXIT(newObjectIIV(2, 4, 0), testing::ExitedWithCode(1), "newObjectIIV: -2 byte object exceeds");
  setMaxBlockSize(4294967258ull);
  EXPECT_EXIT(getBytesTrap("who", "thing", 4294967259ull), testing::ExitedWithCode(1),
              "^who: 4294967259 byte thing exceeds 4294967258 byte maximum!\n$");
  // At exactly the maximum the check returns 0 instead of ending the process.
  EXPECT_EQ(getBytesTrap("who", "thing", 4294967258ull), 0);
  // The limit is global and was raised in this process, so it is lowered again for later tests.
  setMaxBlockSize(65500);
}

int freeCalls = 0;
// Put into an object's freeMth to count the calls; it must still pass the object on to freeObject,
// or the byte count would not return to its base.
void countingFree(Object* o) {
  ++freeCalls;
  freeObject(o);
}

TEST_F(Runtime, ObjectsAndTheHolderRule) {
  int32_t base = byteCnt;
  Object* o = newObject(sizeof(Object) + 20);
  // A new object has no holder yet; whoever keeps it must take it first.
  EXPECT_EQ(o->refKnt, 0);
  EXPECT_EQ(o->freeMth, &freeObject);
  o->freeMth = countingFree;
  // Two takes need two drops: the first leaves a count of 1 and frees nothing, the second reaches
  // 0 and calls freeMth. The object must not be used after that.
  takeObj(o);
  takeObj(o);
  dropObj(o);
  EXPECT_EQ(freeCalls, 0);
  dropObj(o);
  EXPECT_EQ(freeCalls, 1);
  EXPECT_EQ(byteCnt, base);
  {
    // The holder takes the one reference and drops it at the end of the block, which frees the
    // object.
    ObjHolder<Object> h(newObject(sizeof(Object)));
    EXPECT_EQ(h->refKnt, 1);
  }
  EXPECT_EQ(byteCnt, base);

  Object* held = newObject(sizeof(Object));
  // The count is set by hand to imitate an object freed while still held. freeObject reports it
  // but frees it all the same, as the byte count shows. The address differs between runs, hence
  // the pattern.
  held->refKnt = 2;
  testing::internal::CaptureStderr();
  freeObject(held);
  std::string msg = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(testing::internal::RE::FullMatch(
      msg, "freeObject: object \\(0x[0-9a-f]+\\) has non-zero reference count \\(2\\)\n"))
      << msg;
  EXPECT_EQ(byteCnt, base);
}

ClockReading fakeNow;
// Hands out whatever reading the test last put in fakeNow, so time moves only when the test says
// so.
void fakeClock(ClockReading* now) { *now = fakeNow; }

TEST_F(Runtime, TimeAcrossMidnightAndStampLayout) {
  setTimerClock(TIMER_TIME_OF_DAY);
  // The clock source and STAMP must be set before initTime, which takes the starting time and
  // decides where stamps go.
  setClockSource(fakeClock);
  fakeNow = {1992, 9, 2, 23, 59, 59, 50};
  setenv("STAMP", "stdout", 1);
  initTime();
  // In hundredths of a day the start is 8639950 and this is 25. The difference of -8639925 plus
  // the 8640000 of a whole day gives the expected 75.
  fakeNow = {1992, 9, 3, 0, 0, 0, 25};
  EXPECT_EQ(getTime(), 75);
  EXPECT_STREQ(asciiTime(), "   0.75");
  testing::internal::CaptureStdout();
  stamp("fusepic begin");
  // Without a label the line ends after the byte counts.
  stamp(nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  char expect[200];
  // The counters are read after the stamps were printed, so the comparison also relies on stamp
  // leaving them unchanged.
  snprintf(expect, sizeof expect, "   0.75 secs: %8ld curr, %8ld high,  fusepic begin\n"
           "   0.75 secs: %8ld curr, %8ld high\n", (long)byteCnt, (long)highCnt, (long)byteCnt, (long)highCnt);
  EXPECT_EQ(out, expect);
  fakeNow = {1992, 9, 2, 14, 5, 9, 0};
  EXPECT_STREQ(asciiDate(), "Sep  2 14:05:09 1992");
  setClockSource(nullptr);
  unsetenv("STAMP");
}

TEST_F(Runtime, StampDestinations) {
  struct Case { const char* value; bool toStdout; bool toStderr; };
  // Only all lower or all upper case stdout selects standard output. Any other value tried, even
  // an empty one, selects standard error, and an unset variable prints nothing.
  const Case cases[] = {{nullptr, false, false}, {"stdout", true, false}, {"STDOUT", true, false},
                        {"Stdout", false, true}, {"", false, true}, {"yes", false, true}};
  for (const Case& c : cases) {
    if (c.value) setenv("STAMP", c.value, 1);
    else unsetenv("STAMP");
    // STAMP is read again here; without this call each case would be judged by an earlier setting.
    initTime();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    stamp("x");
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(!out.empty(), c.toStdout) << (c.value ? c.value : "unset");
    EXPECT_EQ(!err.empty(), c.toStderr) << (c.value ? c.value : "unset");
  }
  unsetenv("STAMP");
  // Turns stamps off again, since the last case left them going to standard error.
  initTime();
}

TEST_F(Runtime, Tokenizers) {
  char line[] = "one , two,three";
  // One entry more than the limit of 10, for the null that ends the list.
  char* w[11];
  EXPECT_EQ(getArgs(line, 10, w), 3);
  EXPECT_STREQ(w[0], "one");
  EXPECT_STREQ(w[1], "two");
  EXPECT_STREQ(w[2], "three");
  char line2[] = "one , two,three";
  // The limit of 2 drops the third word, and the result counts only the words stored. A fresh
  // array is used so as not to depend on what the first call left in line.
  EXPECT_EQ(getArgs(line2, 2, w), 2);
  char empty[] = "";
  // Starts as a non-null pointer, so the null found afterwards must have been written by the call.
  w[0] = line;
  EXPECT_EQ(getArgv(empty, 10, w), 0);
  EXPECT_EQ(w[0], nullptr);
  char quoted[] = "\"a b\"x  c\n";
  // The closing quote ends the word and the x right behind it belongs to no word, so the result is
  // "a b" and "c".
  EXPECT_EQ(getArgv(quoted, 10, w), 2);
  EXPECT_STREQ(w[0], "a b");
  EXPECT_STREQ(w[1], "c");
  char seps[] = "::a:b";
  // Leading and repeated separators make no empty words.
  EXPECT_EQ(getArgw(seps, 10, w, ":"), 2);
  EXPECT_STREQ(w[0], "a");
  EXPECT_STREQ(w[1], "b");
  EXPECT_EQ(w[2], nullptr);
  char open[] = "x \"unterminated";
  testing::internal::CaptureStderr();
  // The word before the open quote is still counted; the unfinished one is reported and left out.
  EXPECT_EQ(getArgs(open, 10, w), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: missing closing quote in argument\n");
}

TEST_F(Runtime, NameCompare) {
  EXPECT_EQ(nameCmp("Color", "COLOR"), 0);
  // The result tells only equal (0) from different (1); it gives no order, as swapping the names
  // also returns 1. bytesMatch below has the opposite sense: 1 means a match, and a length of 0
  // matches.
  EXPECT_EQ(nameCmp("Col", "Color"), 1);
  EXPECT_EQ(nameCmp("Color", "Col"), 1);
  EXPECT_EQ(nameCmp("", ""), 0);
  EXPECT_EQ(bytesMatch("ab", "cd", 0), 1);
  EXPECT_EQ(bytesMatch("abc", "abd", 2), 1);
  EXPECT_EQ(bytesMatch("abc", "abd", 3), 0);
}

TEST_F(Runtime, PathSearch) {
  ASSERT_EQ(mkdir(dir.file("prms").c_str(), 0755), 0);
  writeFile(dir.file("prms/display.par"), "in setting dir\n");
  setenv("PRMSPATH", dir.file("prms").c_str(), 1);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // The current directory has no such file yet, so it must come from the setting's directory. Once
  // one is written here, the next open finds that one first.
  FILE* f = path_fopen("PRMSPATH", "display.par", "rt");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
  fclose(f);
  EXPECT_STREQ(buf, "in setting dir\n");
  writeFile(dir.file("display.par"), "here\n");
  int fd = path_open("PRMSPATH", "display.par", O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read(fd, buf, 5), 5);
  close(fd);
  // read adds no terminator, so the string is built from exactly the five bytes read.
  EXPECT_EQ(std::string(buf, 5), "here\n");
  EXPECT_EQ(path_open("PRMSPATH", "/nowhere/display.par", O_RDONLY), -1);
  EXPECT_EQ(path_open(nullptr, "absent.par", O_RDONLY), -1);
  // A joined name longer than the search buffer is refused, never cut.
  std::string deep(100, 'd');
  // Directory and file both exist, so the refusal below comes from the length of the joined name
  // and not from a missing file.
  ASSERT_EQ(mkdir(dir.file("prms/" + deep).c_str(), 0755), 0);
  writeFile(dir.file("prms/" + deep + "/x.par"), "too deep");
  EXPECT_EQ(path_open("PRMSPATH", (deep + "/x.par").c_str(), O_RDONLY), -1);
  unsetenv("PRMSPATH");
  ASSERT_EQ(chdir("/"), 0);
}

TEST_F(Runtime, StandardStreamsByName) {
  EXPECT_EQ(openFD(nullptr, "-", O_RDONLY | O_BINARY), 0);
  // A null name means the same as "-"; the access mode picks descriptor 0 or 1. Both ways at once
  // is refused, as no single standard stream does both.
  EXPECT_EQ(openFD(nullptr, nullptr, O_WRONLY), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(openFD(nullptr, "-", O_RDWR), -1);
  EXPECT_EQ(openFD(nullptr, dir.file("none").c_str(), O_RDONLY), -1);
  EXPECT_EQ(creatFD(dir.file("no/dir").c_str(), O_BINARY | PERM_RW), -1);
  EXPECT_EQ(openFP(nullptr, dir.file("none").c_str(), "rb"), nullptr);
  // A failed system call gives two lines, the runtime's own and the system's reason. The refusal
  // of "-" has one, because no system call failed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "openFD: Cannot read and write '-'\n"
            "openFD: Cannot open file '" + dir.file("none") + "'\n"
            "openFD: No such file or directory\n"
            "creatFD: Cannot create file '" + dir.file("no/dir") + "'\n"
            "creatFD: No such file or directory\n"
            "openFP: Cannot open file '" + dir.file("none") + "'\n"
            "openFP: No such file or directory\n");
  EXPECT_EQ(openFP(nullptr, "-", "rb"), stdin);
  EXPECT_EQ(openFP(nullptr, "-", "wt"), stdout);
  EXPECT_EQ(creatFD("-", O_BINARY), 1);
}

TEST_F(Runtime, CopyFileResults) {
  std::string big(100000, '\0');
  // As 7 is odd, the pattern runs through all 256 byte values, including zero and line ends, so a
  // copy that stops at or changes such a byte is noticed.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  writeFile(dir.file("src"), big);
  EXPECT_EQ(copyFile(dir.file("src").c_str(), dir.file("dst").c_str()), 0);
  EXPECT_EQ(readFile(dir.file("dst")), big);
  writeFile(dir.file("empty"), "");
  EXPECT_EQ(copyFile(dir.file("empty").c_str(), dir.file("dst2").c_str()), 0);
  EXPECT_TRUE(fileExists(dir.file("dst2")));
  EXPECT_EQ(readFile(dir.file("dst2")), "");
  testing::internal::CaptureStderr();
  // The result names the step that failed: 10 opening the source, 11 creating the target, 13
  // reading, 14 writing.
  EXPECT_EQ(copyFile(dir.file("none").c_str(), dir.file("dst3").c_str()), 10);
  EXPECT_EQ(copyFile(dir.file("src").c_str(), dir.file("no/dst").c_str()), 11);
  EXPECT_EQ(copyFile(dir.path().c_str(), dir.file("dst4").c_str()), 13);   // a directory reads with an error
  // This Linux device can be opened but refuses every write with "no space left", which reaches
  // the write error without filling a disk.
  EXPECT_EQ(copyFile(dir.file("src").c_str(), "/dev/full"), 14);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "copyFile: Cannot open '" + dir.file("none") + "'\n"
            "copyFile: No such file or directory\n"
            "copyFile: Cannot create '" + dir.file("no/dst") + "'\n"
            "copyFile: No such file or directory\n"
            "copyFile: Error reading file '" + dir.path() + "'\n"
            "copyFile: Is a directory\n"
            "copyFile: Error writing file '/dev/full'\n"
            "copyFile: No space left on device\n");
}

// Scratch files and directories go at every end of the run, last made first, and a directory
// that holds anything else stays; an output made twice is one temporary file, put in place at
// the end of a successful run and not before.
TEST_F(Runtime, RunFilesGoAndOutputsStay) {
  const std::string d = dir.file("scratch"), a = d + "/a", other = d + "/other";
  const std::string forgotten = dir.file("forgotten"), out = dir.file("out");
  // The directory is registered before the file in it, so removal in reverse order empties it
  // first. The forgotten file is registered and then taken off the list, so it must survive.
  auto makeScratch = [&](bool withOther) {
    mkdir(d.c_str(), 0755);
    addRunFile(d.c_str(), true);
    writeFile(a, "a");
    addRunFile(a.c_str(), false);
    if (withOther) writeFile(other, "not the run's");
    writeFile(forgotten, "f");
    addRunFile(forgotten.c_str(), false);
    forgetRunFile(forgotten.c_str());
  };
  EXPECT_EXIT({ makeScratch(false); ourExit(EXIT_READ); }, testing::ExitedWithCode(13), "^$");
  EXPECT_FALSE(fileExists(d));
  // The unregistered file keeps the directory from being removed. That is no error: nothing is
  // printed and the exit code stays 0.
  EXPECT_EXIT({ makeScratch(true); ourExit(EXIT_OK); }, testing::ExitedWithCode(0), "^$");
  EXPECT_FALSE(fileExists(a));
  EXPECT_EQ(readFile(other), "not the run's");
  EXPECT_EQ(readFile(forgotten), "f");

  // Two outputs, one there already and one new, each written a second time through another
  // spelling of its name: the same temporary file each time, in place only once the run keeps
  // its files (endProgram); any other end, ourExit(0) alone too, leaves the paths as they were.
  writeFile(out, "old");
  const std::string fresh = dir.file("fresh");
  ASSERT_EQ(symlink(dir.path().c_str(), dir.file("here").c_str()), 0);
  // The new output is not on disk while it is written, so its two spellings, one through a
  // symbolic link, cannot be matched by looking up the file itself.
  const std::string outAgain = dir.path() + "/./out", freshAgain = dir.file("here/fresh");
  auto writeTwice = [&](int code, bool keep) {
    const UserFile f[] = {{out.c_str(), USER_OUT}, {fresh.c_str(), USER_OUT}};
    guardUserFiles(f, 2);
    // The second text for the old output is shorter than the first: if the temporary file were not
    // emptied on the second open, the result would be "secondtry".
    const std::pair<std::string, const char*> writes[] = {
        {out, "first try"}, {fresh, "first try"}, {outAgain, "second"}, {freshAgain, "new"}};
    for (const auto& [name, text] : writes) {
      int fd = ourCreat(name.c_str());
      if (fd < 0 || write(fd, text, strlen(text)) < 0 || close(fd) != 0) ourExit(EXIT_WRITE);
    }
    // Still inside the run, neither path may have changed; 99 is a code that no expectation
    // accepts.
    if (readFile(out) != "old" || fileExists(fresh)) ourExit(99);
    // keepRunFiles puts the outputs in place and returns the exit code, so it must be called
    // before ourExit removes what is left.
    ourExit(keep ? keepRunFiles() : code);
  };
  EXPECT_EXIT(writeTwice(EXIT_WRITE, false), testing::ExitedWithCode(14), "^$");
  EXPECT_EXIT(writeTwice(EXIT_OK, false), testing::ExitedWithCode(0), "^$");
  EXPECT_EQ(readFile(out), "old");
  EXPECT_FALSE(fileExists(fresh));
  EXPECT_EXIT(writeTwice(EXIT_OK, true), testing::ExitedWithCode(0), "^$");
  EXPECT_EQ(readFile(out), "second");
  EXPECT_EQ(readFile(fresh), "new");
  std::vector<std::string> names;
  // The listing shows that none of the runs left a temporary file behind. Directory order is
  // unspecified, hence the sort.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"forgotten", "fresh", "here", "out", "scratch"}));
}

// An output is anonymous while it is written, and so is standard output's private file; where
// the file system refuses anonymous files, it is a hidden file beside the output instead, which
// every end removes. Either way the output takes its place whole, with its permissions.
TEST_F(Runtime, TemporariesAreAnonymousUntilKept) {
  const std::string out = dir.file("out");
  auto names = [&] {
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) n.push_back(e.path().filename());
    std::sort(n.begin(), n.end());
    return n;
  };
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "anonymous");
    writeFile(out, "old");
    // An unusual mode that a newly created file would hardly get by default, so finding it at the
    // end shows that it was taken over from the old output.
    chmod(out.c_str(), 0604);
    auto writeOut = [&](bool keep) {
      useNamedTemps(named);
      const UserFile f[] = {{out.c_str(), USER_OUT}};
      guardUserFiles(f, 1);
      int fd = ourCreat(out.c_str());
      if (fd < 0 || write(fd, "new", 3) != 3 || close(fd) != 0) ourExit(EXIT_WRITE);
      // While the run goes on: the old output as it was, and beside it a hidden file or nothing.
      std::vector<std::string> during = names();
      // A point sorts before letters, so the hidden file comes first in the list; the 5 is the
      // length of ".out.".
      const bool hidden = during.size() == 2 && during[0].compare(0, 5, ".out.") == 0;
      if (readFile(out) != "old" || (named ? !hidden : during.size() != 1)) ourExit(99);
      ourExit(keep ? keepRunFiles() : EXIT_WRITE);
    };
    EXPECT_EXIT(writeOut(false), testing::ExitedWithCode(14), "^$");
    EXPECT_EQ(names(), std::vector<std::string>{"out"});
    EXPECT_EQ(readFile(out), "old");
    EXPECT_EXIT(writeOut(true), testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(names(), std::vector<std::string>{"out"});
    EXPECT_EQ(readFile(out), "new");
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
  }
  useNamedTemps(false);
}

// Code that opens files by name gets a name for "-": standard input kept whole (readable twice,
// by two opens), and standard output's private file, copied out when the run succeeds.
TEST_F(Runtime, NamesForTheStandardStreams) {
  writeFile(dir.file("in"), "the input");
  const std::string out = dir.file("stdout");
  // Runs in the child, so replacing descriptors 0 and 1 leaves the test's own streams alone. The
  // codes 90 to 92 tell which step failed.
  auto runWithStreams = [&] {
    // A pipe, so that the input must be kept in a file of the run's.
    int p[2];
    if (pipe(p) != 0 || write(p[1], "the input", 9) != 9) ourExit(90);
    // With the write end closed, reading the pipe reaches an end; otherwise keeping the input
    // would wait for more.
    close(p[1]);
    dup2(p[0], 0);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    const UserFile f[] = {{"-", USER_IN}, {"-", USER_OUT}};
    guardUserFiles(f, 2);
    const char* in = stdinFileName();
    // A pipe gives its bytes only once, so the second read succeeds only if the name leads to a
    // stored copy.
    if (!in || readFile(in) != "the input" || readFile(stdinFileName()) != "the input") ourExit(91);
    const char* name = stdoutFileName();
    if (!name) ourExit(92);
    writeFile(name, "for standard output");
    ourExit(keepRunFiles());
  };
  EXPECT_EXIT(runWithStreams(), testing::ExitedWithCode(0), "^$");
  EXPECT_EQ(readFile(out), "for standard output");
}

bool hookRan = false;
void exitHook() {
  // The hook runs in the child, so its text on standard error is what the parent can check.
  fputs("hook ran\n", stderr);
  hookRan = true;
}

TEST_F(Runtime, ExitHooksAndUsage) {
  // The hook runs before the process ends and does not change the exit code.
  EXPECT_EXIT(
      {
        addExitHook(exitHook);
        ourExit(14);
      },
      testing::ExitedWithCode(14), "^hook ran\n$");
  EXPECT_EXIT(
      {
        addExitHook(exitHook);
        removeExitHook(exitHook);
        ourExit(3);
      },
      testing::ExitedWithCode(3), "^$");
  // version prints the name, the version line and the extra lines that are not null, then the
  // usage text, and exits with 90. The version line differs with the kind of program set and the
  // version constant passed.
  EXPECT_EXIT(
      {
        setUsage("usage line\n");
        version("tool", VERSION_IMAGE, "VESA SVGA", nullptr, nullptr);
      },
      testing::ExitedWithCode(90), "^tool\n\tKorvane V3.20 M5\n\tVESA SVGA\n\nusage line\n$");
  EXPECT_EXIT(
      {
        setProgram(PROGRAM_32BIT, "usage line\n");
        version("umbragen", VERSION_SCENE, nullptr, nullptr, nullptr);
      },
      testing::ExitedWithCode(90), "^umbragen\n\tKorvane V3.25 386p ICCB 1.1\n\nusage line\n$");
  setProgram(PROGRAM_16BIT, nullptr);
}

}  // namespace
