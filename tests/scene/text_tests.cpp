// Shader and table descriptors: defaults, names, and their text forms in both directions.
#include <cstring>

#include "tests/scene/SceneTest.h"

namespace {

// The words of a line, as the callers split them, and the descriptor they give.
struct Words {
  // The pointers in words point into this object's own text, where strtok has put a null byte
  // after each word. A copied or moved Words would keep pointers into the old string, so it has to
  // stay where it was built.
  explicit Words(const std::string& line) : text(line) {
    char* p = text.data();
    // Only spaces separate words, so "color=10,20" stays whole and "Phong color=10,20 facet sp=8"
    // gives four words. strtok remembers its place between calls, so one line must be split to its
    // end before the next is begun.
    for (char* w = strtok(p, " "); w; w = strtok(nullptr, " ")) words.push_back(w);
  }
  std::string text;
  std::vector<char*> words;
};

// Returns what the library prints for a descriptor. Anything that is not a shader is printed as a
// table, so only these two kinds may be passed.
std::string printed(const AttrDesc* d) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  if (descType(d) == ATTR_SHADER)
    shaderDescToA(f, d);
  else
    tableDescToA(f, d);
  // The stream has to be closed before buf and len are used, as they are only brought up to date
  // by a flush or a close. The buffer then belongs to the caller and is released with free.
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

// Takes the length from the descriptor itself, so a comparison covers its stated size and every
// byte up to it, padding included.
std::string bytesOf(const AttrDesc* d) {
  return std::string(reinterpret_cast<const char*>(d), static_cast<size_t>(descLength(d)));
}

struct TextCase {
  const char* name;
  const char* line;
  std::string desc;  // the descriptor's bytes
  const char* err;   // the messages
};

// The cases fix what happens to partial and bad fields. "color=10,20" leaves the other two
// components at 255, and a fifth component is dropped without a message. "r=300" keeps the low 8
// bits, 300 - 256 = 44. "LINK=4,5" uses the 4 but is reported. A field without its value, such as
// "kd", is reported and keeps the default, here 0.625. An unknown shader name gives number -1,
// which a byte holds as 255.
std::vector<TextCase> textCases() {
  return {
      {"PhongColourFacetSp", "Phong color=10,20 facet sp=8",
       descBytes(Shader{.shader = 3,
                        .shaderFlags = 1,
                        .color = {10, 20, 255, 255},
                        .ka = 0.3f,
                        .kd = 0.4f,
                        .ks = 0.3f,
                        .sp = 8,
                        .flags = 1}),
       ""},
      {"NumberAndMissingValue", "2 ka=0.5 kd", descBytes(Shader{.shader = 2, .ka = 0.5f, .kd = 0.625f, .flags = 1}),
       "aToUniformSD: illegal field in attribute list: kd \n"},
      {"TwoValuesTakeTheFirst", "flat LINK=4,5 r=300 a=7 flags=0x18 shadow_backface",
       descBytes(Shader{.shader = 1, .shaderFlags = 0x18, .color = {44, 255, 255, 7}, .link = 4, .flags = 1}),
       "aToUniformSD: illegal field in attribute list: LINK 4 5 \n"},
      {"UnknownField", "metal shine=3", descBytes(Shader{.shader = 4, .ka = 0.35f, .ks = 0.65f, .sp = 12, .flags = 1}),
       "aToUniformSD: Illegal field in attribute list (shine)\n"},
      {"UnknownShader", "glossy color=1,2,3,4,5 cinterp",
       descBytes(Shader{.shader = 255, .shaderFlags = 8, .color = {1, 2, 3, 4}, .flags = 1}),
       "getShaderIDByName: unknown shader name (glossy)\ngetAToSDMth: unknown shaderID (-1)\n"
       "getShaderIDByName: unknown shader name (glossy)\n"},
      {"NumberWithoutDefaults", "9", descBytes(Shader{.shader = 9, .flags = 1}), "getAToSDMth: unknown shaderID (9)\n"},
      {"Texture", "texture name=wood.img scale=2,2 repeat",
       descBytes(Table{.kind = 2, .tableFlags = 1, .scale = {2, 2, 1}, .name = "wood.img", .flags = 1}), ""},
      {"TableFields", "7 name=ab offset=1,2,3,4 norepeat link=3 flags=5,6 bump",
       descBytes(Table{.kind = 7, .tableFlags = 5, .offset = {1, 2, 3}, .name = "ab", .link = 3, .flags = 1}),
       "aToUniformTD: illegal field in attribute list\naToUniformTD: Illegal field in table attribute (bump)\n"},
      {"TableNameWithoutValue", "Specular name name=abc link", descBytes(Table{.kind = 1, .name = "abc", .flags = 1}),
       "aToUniformTD: illegal field in attribute list\naToUniformTD: illegal field in attribute list\n"},
  };
}

class TextForm : public SceneTest, public testing::WithParamInterface<TextCase> {};

TEST_P(TextForm, WordsToDescriptor) {
  const TextCase& c = GetParam();
  Words w(c.line);
  // The parser is chosen from the expected bytes: a first byte of 4 marks a table, so a case needs
  // no separate field for its kind.
  const bool table = c.desc.size() >= 2 && c.desc[0] == 4;
  AttrDesc* d = nullptr;
  // Only the parsing runs inside errOf, so messages from the later printing cannot mix with the
  // expected ones. The lambda stores d by reference for the checks that follow.
  std::string err = errOf([&] {
    d = table ? aToTableDesc(static_cast<int>(w.words.size()), w.words.data())
              : aToShaderDesc(static_cast<int>(w.words.size()), w.words.data());
  });
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(bytesOf(d), c.desc);
  EXPECT_EQ(err, c.err);
  // A fresh split of the same line has its null bytes in the same places, so the two texts are
  // equal only if the parser wrote nothing into its words.
  EXPECT_EQ(Words(c.line).text, w.text) << "the caller's words are not changed";
  // The printed form reads back as the same descriptor (a known shader's or a table's).
  if (table || (sdShader(d) >= 1 && sdShader(d) <= 7)) {
    std::string line = printed(d);
    // The printed line ends in a newline, which is not a separator for Words. Left in, it would
    // become part of the last word.
    Words again(line.substr(0, line.size() - 1));
    AttrDesc* back = table ? aToTableDesc(static_cast<int>(again.words.size()), again.words.data())
                           : aToShaderDesc(static_cast<int>(again.words.size()), again.words.data());
    EXPECT_EQ(bytesOf(back), bytesOf(d)) << line;
    freeBytes(back);
  }
  freeBytes(d);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, TextForm, testing::ValuesIn(textCases()),
                         [](const testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

using Descriptors = SceneTest;

TEST_F(Descriptors, PrintedForms) {
  AttrDesc* g = getDefaultSD(2);
  // Each of the three flag words has a space before it that is printed even when the word is not,
  // hence the three spaces at the end here. With flags 0x19 all three words appear with single
  // spaces between them.
  EXPECT_EQ(printed(g), "gouraud link=-1 color=255,255,255,255 flags=0x0 ka=0.375 kd=0.625 ks=0 sp=0   \n");
  setSdShaderFlags(g, 0x19);
  EXPECT_EQ(
      printed(g),
      "gouraud link=-1 color=255,255,255,255 flags=0x19 ka=0.375 kd=0.625 ks=0 sp=0 facet shadow_backface cinterp\n");
  // Shader numbers 1 to 7 have names, 12 does not. Both the name lookup and the choice of the
  // printing method report it, in that order.
  setSdShader(g, 12);
  EXPECT_EQ(errOf([&] { printed(g); }),
            "getShaderNameByID: unknown shader ID (12)\ngetSDToAMth: unknown shaderID (12)\n");
  freeBytes(g);

  AttrDesc* tmpl = getTableDesc();
  // Sets every flag bit, which shows that the flags are printed as an unsigned 32-bit number and
  // that "repeat" appears when other bits are set too.
  setTdFlags(tmpl, -1);
  // Returns a new descriptor and leaves the template as it is, so both have to be freed.
  AttrDesc* t = addNameToTD(tmpl, "x");
  EXPECT_EQ(printed(t), "notype name=x link=-1 offset=0,0,0 scale=1,1,1 flags=0xffffffff repeat\n");
  freeBytes(t);
  freeBytes(tmpl);
}

TEST_F(Descriptors, Defaults) {
  AttrDesc* p = getDefaultSD(3);
  EXPECT_EQ(bytesOf(p), descBytes(Shader{.shader = 3, .ka = 0.3f, .kd = 0.4f, .ks = 0.3f, .sp = 32, .flags = 1}));
  uint8_t c[4];
  EXPECT_EQ(getShaderDescColor(p, c), 0);
  EXPECT_EQ(std::vector<int>(c, c + 4), (std::vector<int>{255, 255, 255, 255}));
  freeBytes(p);
  // An unknown shader number is not refused: the descriptor is still made and keeps the number 9.
  AttrDesc* nine = getDefaultSD(9);
  EXPECT_EQ(bytesOf(nine), descBytes(Shader{.shader = 9, .flags = 1}));
  freeBytes(nine);
  // Table lengths: 39 and the name, rounded up to even.
  AttrDesc* tmpl = getTableDesc();
  // With no name 39 becomes 40; "ab" gives 41, so 42; "abc" gives exactly 42; "wood.img" gives 47,
  // so 48. For "ab" the comparison of bytes below also covers the padding byte.
  for (auto [name, len] : {std::pair{"", 40}, std::pair{"ab", 42}, std::pair{"abc", 42}, std::pair{"wood.img", 48}}) {
    AttrDesc* t = addNameToTD(tmpl, name);
    EXPECT_EQ(descLength(t), len) << name;
    EXPECT_EQ(bytesOf(t), descBytes(Table{.kind = 0, .name = name, .flags = 1})) << name;
    freeBytes(t);
  }
  freeBytes(tmpl);
}

TEST_F(Descriptors, Names) {
  // Names are found whatever their case. A failed search gives -1 for a number and an empty string
  // for a name, each with a message.
  EXPECT_EQ(getShaderIDByName("PHONG"), 3);
  EXPECT_EQ(getShaderNameByID(7), std::string("cinterp"));
  EXPECT_EQ(getTableIDByName("Texture"), 2);
  EXPECT_EQ(getTableNameByID(6), std::string("dirlight"));
  EXPECT_EQ(errOf([] { EXPECT_EQ(getTableIDByName("bump"), -1); }), "getTableIDByName: Illegal table type (bump)\n");
  EXPECT_EQ(errOf([] { EXPECT_EQ(getTableNameByID(8), std::string()); }), "getTableNameByID: Illegal table type (8)\n");
  EXPECT_EQ(errOf([] { EXPECT_EQ(getShaderNameByID(0), std::string()); }),
            "getShaderNameByID: unknown shader ID (0)\n");
  EXPECT_EQ(
      errOf([] {
        // An unknown number still gives a usable method: the uniform one is returned along with
        // the message, so the caller gets no null pointer.
        EXPECT_EQ(getSDColorMth(0), getUniformColor);
        EXPECT_EQ(getAToTDMth(-1), aToUniformTD);
        EXPECT_EQ(getTDToAMth(9), uniformTDToA);
      }),
      "getSDColorMth: unknown shaderID (0)\ngetAToTDMth: unknown table ID (-1)\ngetTDToAMth: unknown table ID (9)\n");
  EXPECT_EQ(errOf([] {
              // With no words there is not even a name to read. The parsers must see this from the
              // count, since the array passed here is null.
              EXPECT_EQ(aToShaderDesc(0, nullptr), nullptr);
              EXPECT_EQ(aToTableDesc(0, nullptr), nullptr);
            }),
            "aToShaderDesc: missing shader name\naToTableDesc: missing table name\n");
}

}  // namespace
