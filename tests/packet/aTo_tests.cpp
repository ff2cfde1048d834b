// The line reader and the text-to-value converters.
#include <cstring>

#include "tests/packet/PacketTest.h"

namespace {

// Checks how text lines become words and how words become numbers, named values, flags and arrays.
// lines() writes a text to a temporary file and binds the reader to it; parseArgs or aToArray then
// pulls lines from there. The words and the line number land in the globals argVec, argCnt and
// argLineNum, which the checks and the error messages read. The converter tests that need no file
// pass their strings directly.
class TextTest : public PacketTest {
 protected:
  // Binds the line reader to a file holding text.
  void lines(const std::string& text) {
    writeFile(dir.file("t"), text);
    // Arrays binds three texts in turn, so the file of the previous call is closed first.
    if (fp) fclose(fp);
    fp = fopen(dir.file("t").c_str(), "r");
    ASSERT_NE(fp, nullptr);
    initArgs(fp);
  }
  void TearDown() override {
    if (fp) fclose(fp);
    // The reader must not keep a closed file when the next test starts.
    initArgs(nullptr);
    PacketTest::TearDown();
  }
  std::string words() {
    std::string s;
    for (int i = 0; i < argCnt; ++i) s += std::string(argVec[i]) + "|";
    return s;
  }
  FILE* fp = nullptr;
};

TEST_F(TextTest, Unsigned) {
  // Blanks around a number are allowed, a line feed is not. 4294967296 is 2^32 and wraps to 0,
  // while 08 fails because a leading 0 means octal.
  struct Case {
    const char* text;
    int result;
    uint32_t value;
  } cases[] = {
      {"0x1F", 0, 31}, {"0X1f", 0, 31},   {"017", 0, 15},      {"19", 0, 19},          {"  42 \t", 0, 42},
      {"0", 0, 0},     {"", 0, 0},        {"0x", 0, 0},        {"4294967296", 0, 0},  {"0xffffffff", 0, 0xffffffffu},
      {"08", 1, 0},    {"12ab", 1, 0},    {"0xg", 1, 0},       {"-1", 1, 0},           {"1\n", 1, 0},
  };
  argLineNum = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // 99 is no expected value, so it shows that v is written in each case, with 0 on failure.
    uint32_t v = 99;
    std::string err = errOf([&] { EXPECT_EQ(aToU(c.text, &v), c.result); });
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(err, c.result ? "line 7: aToU: bad integer '" + std::string(c.text) + "'\n" : "");
  }
}

TEST_F(TextTest, SignedNamedAndFlags) {
  int32_t v;
  EXPECT_EQ(aToInt(" -0x10 ", &v), 0);
  EXPECT_EQ(v, -16);
  // 2147483648 is one more than INT32_MAX and wraps to INT32_MIN without an error.
  EXPECT_EQ(aToInt("2147483648", &v), 0);
  EXPECT_EQ(v, INT32_MIN);
  EXPECT_EQ(errOf([&] { EXPECT_EQ(aToInt("--5", &v), 1); }), "line 0: aToU: bad integer '-5'\n");
  EXPECT_EQ(v, 0);

  const NamedValue table[] = {{"on", 1}, {"a", 1}, {"b", 2}, {"Big", 0x100}, {nullptr, 0}};
  EXPECT_EQ(aToVal(table, "ON", &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(aToVal(table, "7", &v), 0);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(aToVal(nullptr, "-3", &v), 0);
  EXPECT_EQ(v, -3);

  // Values are ORed: a|b|4 is 1 | 2 | 4 = 7, and an empty part adds nothing. The unknown c makes
  // the whole value 0.
  struct Case {
    const char* text;
    int result;
    int32_t value;
  } flags[] = {{"a|b|4", 0, 7}, {"a||b", 0, 3}, {"BIG|0x10", 0, 0x110}, {"", 0, 0}, {"a|c|b", 1, 0}};
  for (const Case& c : flags) {
    SCOPED_TRACE(c.text);
    char text[32];
    strcpy(text, c.text);
    errOf([&] { EXPECT_EQ(aToFlags(table, text, &v), c.result); });
    EXPECT_EQ(v, c.value);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(TextTest, LineReader) {
  lines("# a comment\n\n  \t\none, two  three\n#x y\nfour 5\n");
  EXPECT_EQ(parseArgs(2), 0);
  EXPECT_EQ(words(), "one|two|three|");
  EXPECT_EQ(argLineNum, 4);
  EXPECT_EQ(argVec[3], nullptr);
  EXPECT_EQ(errOf([] { EXPECT_EQ(parseArgs(3), 1); }), "line 6: syntax error - 3 arguments expected\n");
  EXPECT_EQ(words(), "four|5|");
  EXPECT_EQ(errOf([] { EXPECT_EQ(parseArgs(1), 1); }), "line 6: premature EOF!\n");
  EXPECT_EQ(errOf([] { EXPECT_EQ(parseArgs(0), 1); }), "");
  EXPECT_EQ(errOf([] { EXPECT_EQ(checkArgs(3), 1); }), "line 6: syntax error - 3 arguments expected\n");
  EXPECT_EQ(checkArgs(2), 0);
}

TEST_F(TextTest, LongLinesAndManyWords) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "w" + std::to_string(i) + " ";
  lines(std::string(300, 'x') + "\n" + many + "\n");
  EXPECT_EQ(parseArgs(1), 0);
  EXPECT_EQ(strlen(argVec[0]), 255u);  // the rest of a long line comes as the next line
  EXPECT_EQ(parseArgs(1), 0);
  EXPECT_EQ(words(), std::string(45, 'x') + "|");
  EXPECT_EQ(argLineNum, 2);
  EXPECT_EQ(parseArgs(1), 0);
  // Of the 40 words the first 32 are kept, with a null pointer after them.
  EXPECT_EQ(argCnt, 32);
  EXPECT_STREQ(argVec[31], "w31");
  EXPECT_EQ(argVec[32], nullptr);
}

TEST_F(TextTest, SeparatorsAndStrings) {
  lines("name = a, b\n");
  EXPECT_EQ(parseArgsW(3, " =,"), 0);
  EXPECT_EQ(words(), "name|a|b|");  // the line feed ends the last word
  char text[] = "shade=0x3,,phong";
  int n;
  char* w[ARG_MAXWORDS + 1];
  EXPECT_EQ(parseString(text, 2, "=,\n", &n, w), 0);
  EXPECT_EQ(n, 3);
  EXPECT_STREQ(w[1], "0x3");
  EXPECT_STREQ(w[2], "phong");
  char one[] = "alone";
  EXPECT_EQ(errOf([&] { EXPECT_EQ(parseString(one, 2, "=", &n, w), 1); }),
            "parseArgsW: expecting at least 2 args, got 1\n");
}

TEST_F(TextTest, Arrays) {
  lines("1 2 3\n# skipped\n4, 5 6\n");
  float f[6] = {};
  // Five values are taken across two lines; the 6 is not stored, so f[5] stays 0.
  EXPECT_EQ(aToArray('f', f, 5), 0);
  EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(errOf([&] { EXPECT_EQ(aToArray('f', f, 0), 1); }), "aToArray: count <= 0 (0)\n");
  lines("1 2\n");
  EXPECT_EQ(errOf([&] { EXPECT_EQ(aToArray('f', f, 3), 1); }), "line 1: premature EOF!\n");
  lines("1 2 3\n");
  f[0] = 9;
  EXPECT_EQ(aToArray('i', f, 3), 0);  // other kinds store nothing
  EXPECT_EQ(f[0], 9);

  char w0[] = "1.5", w1[] = "-0.00001", w2[] = "-2.75", w3[] = "1e10", w4[] = "-1e10", w5[] = "junk";
  char* words[] = {w0, w1, w2, w3, w4, w5};
  // Fixed point has 16 fraction bits: 1.5 * 65536 = 98304. -0.00001 gives about -0.66, cut to 0,
  // and 1e10 is held at INT32_MAX.
  int32_t fixed[6];
  EXPECT_EQ(argvToFixed(6, words, fixed), 0);
  EXPECT_EQ(std::vector<int32_t>(fixed, fixed + 6),
            (std::vector<int32_t>{98304, 0, -180224, INT32_MAX, INT32_MIN, 0}));
  float fl[3];
  EXPECT_EQ(argvToFloat(3, words, fl), 0);
  EXPECT_EQ(std::vector<float>(fl, fl + 3), (std::vector<float>{1.5f, -0.00001f, -2.75f}));
  // 70000 keeps its low 16 bits, 70000 - 65536 = 4464, and 12abc ends at the first letter.
  char s0[] = "70000", s1[] = "-3", s2[] = "12abc";
  char* shorts[] = {s0, s1, s2};
  int16_t sh[3];
  EXPECT_EQ(argvToShort(3, shorts, sh), 0);
  EXPECT_EQ(std::vector<int16_t>(sh, sh + 3), (std::vector<int16_t>{4464, -3, 12}));
}

}  // namespace
