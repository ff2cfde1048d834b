// pacdump end to end: the listing of every record the scene builder makes, includes where they
// stand, the full records of -r, and the messages and exit codes of damaged and missing input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/SceneBuilder.h"
#include "tests/support/ToolTest.h"

namespace {

using namespace scenefix;

// Expected on standard error alone when no file or two files are given, and after the message
// naming the option when an option is unknown. The exit code is 90 in each of these cases.
const char* const USAGE = "Usage:   pacdump [-r] inPacFile\n";
// The listing prints this line before it reads any packet that may fail, so the expected output of
// a damaged file starts with it too.
const char* const HEAD = "  offset major minor  value    length  record\n";

// Expected listings are literal text, so changing one record's size moves the offset of every row
// after it in that file. The next offset is the current one plus 8 header bytes plus the length: 0
// + 8 + 164 = 172. An odd length takes one more byte of padding, which the include packets read
// from standard input show: length 1 at offset 0 puts the next packet at 10.
class Pacdump : public ToolTest {};

// A scene with a record of every kind, an include and a packet of another kind.
SceneBuilder everyKind() {
  // The order of the calls matters: polygon and light lists refer by number to the attribute and
  // vertex lists sent before them, so moving a list changes what these numbers mean or puts them
  // out of range.
  SceneBuilder b;
  b.attrs({Shader{.shader = 3, .color = {200, 10, 10, 255}}, Table{.name = "wood.img"}, LightAttr{}, Empty{}}, 1);
  // Nine values at three per vertex make three vertices. Form 1 is listed as fixed and takes 4
  // bytes a value, so this list is 36 bytes longer than an empty one.
  b.verts({.form = 1, .numVars = 3, .values = {0, 0, 0, 1.5, 0, 0, 0, -2, 0}, .flags = 1}, 2);
  b.facets({.entries = {facetEntry(0, 1)}});
  // The fields are polygon number, attribute, vertex count and first vertex. The second polygon
  // takes vertices 1 and 2, the last two of the three above; one vertex more would make the packet
  // damaged.
  b.simple({.polys = {{0, 0, 3, 0}, {1, -2, 2, 1}}});
  b.verts({.form = 3, .numVars = 6, .values = {0, 0, 1, 1, 0, -1, 5, 6, 0, 0, 7, 0}});
  // Here the last two fields count positions in vertNums, not vertices: two numbers from position
  // 0 give vertices 1 and 0, both within the two-vertex list just before.
  b.indexed({.polys = {{4, 1, 2, 0}}, .vertNums = {1, 0}});
  // Each light gives flags, attribute and vertex. Attribute 2 is the LightAttr of the list above,
  // and flag 1 turns a directional light into a positional one.
  b.lights({.lights = {{0, 2, 0}, {1, 2, 1}}});
  b.include("inc.pac");
  // The two trailing arguments land in the minor and value columns, here 1 and 2.
  b.camera({.flags = 0, .eye = {1, 2, 3}, .lookAt = {0, 0, 0}, .near = 100}, 1, 2);
  // Major 16 is shared by the facet array and this one; the minor number, 1 or 3, decides how the
  // row is described.
  b.raw(packet(16, 3, 0, homArrayPayload({.entrySize = 3, .entries = {"abc", "def"}, .type = 5})));
  // A major number without a description of its own is still listed, with "-" as its record. The
  // value shows that the column is signed.
  b.raw(packet(40, 7, -9, "odd"));
  return b;
}

TEST_F(Pacdump, ListsEveryRecord) {
  everyKind().write(file("scene.pac"));
  // The included file is written only below lib, so the include can be followed only if the
  // directory in PACPATH is searched.
  mkdir(file("lib").c_str(), 0755);
  SceneBuilder inc;
  // Bytes above 0x7f check that bump counts print as two unsigned hex digits, fe and not a
  // negative number.
  inc.bump({1, 2, 0xfe, 0xff}, 3, 4).verts({.values = vertex6({1, 2, 3}, {0, 0, 1})});
  inc.write(file("lib/inc.pac"));
  RunResult r = run("pacdump", {"scene.pac"}, {{"PACPATH", file("lib")}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Rows of the included file are indented by two more columns and count offsets from 0 again.
  // After its end line the outer file goes on at 830, which is 814 + 8 + 8: the include packet
  // holds only the name and its closing null.
  EXPECT_EQ(
      r.out,
      std::string(HEAD) +
          "       0     9     0      1       164  attribute list: 4 attributes (1 shader, 1 table, 1 light, 1 empty)\n"
          "     172    10     0      2       110  vertex list: 3 vertices x 3 fixed values\n"
          "     290    16     1      0        82  facet array: 1 entry of 8 bytes\n"
          "     380    11     0      0       110  simple polygon list: 2 polygons, facet array of 1 entry\n"
          "     498    10     0      0        98  vertex list: 2 vertices x 6 short values\n"
          "     604    12     0      0       112  indexed polygon list: 1 polygon, 2 vertex numbers\n"
          "     724     7     0      0        82  light list: 2 lights: directional (vertex 0), positional (vertex 1)\n"
          "     814   255     0      0         8  include \"inc.pac\"\n"
          "         0    15     3      4        12  bump count: 01 02 fe ff\n"
          "        20    10     0      0        98  vertex list: 1 vertex x 6 float values\n"
          "                                         end of \"inc.pac\"\n"
          "     830     6     1      2       164  camera: eye (1, 2, 3), look-at (0, 0, 0), near 100\n"
          "    1002    16     3      0        80  homogeneous array (kind 3): 2 entries of 3 bytes\n"
          "    1090    40     7     -9         3  -\n");
}

TEST_F(Pacdump, FullRecords) {
  SceneBuilder b;
  // Only ka is set away from the defaults on the shader, so the remaining numbers in its expected
  // row are the defaults of the builder.
  b.attrs({Shader{.shader = 2, .ka = 0.5f}, Table{.kind = 2, .tableFlags = 1, .name = "t.img"}, LightAttr{}, Empty{}});
  // The stored order is not the order of the arguments: the dump shows 1 2 0 0 3 1, the first two
  // numbers of each triple and then the third of each. The light below reads its direction (0, 0,
  // 1) back out of this order.
  b.verts({.values = vertex6({1, 2, 3}, {0, 0, 1})});
  b.lights({.lights = {{0, 2, 0}}});
  // The counts are given by hand because there are no values to derive them from. Form 9 is no
  // known number type, so its bytes are appended raw and must come out as hex.
  b.verts({.form = 9, .numVars = 1, .numVerts = 1, .varSize = 2});
  b.last().payload += "\x12\x34";
  // This list also becomes the current one for the polygons that follow. It holds one vertex,
  // which is why they use no vertex but 0.
  b.raw(packet(10, 0, 0, vertListPayload({.form = 1, .numVars = 2, .values = {0.5, -1}, .flags = 1})));
  b.simple({.polys = {{7, 1, 1, 0}}}).indexed({.polys = {{3, 0, 2, 0}}, .vertNums = {0, 0}});
  // Flag 1 makes the look-at print as a direction instead of a point. The rest is dumped 20 bytes
  // a row, so the 21st byte, 01, must open the second of five rows.
  b.camera({.flags = 1, .rest = std::string(20, '\0') + "\x01"});
  // Two 16-bit numbers fill an entry of 4 bytes, low byte first: 1 and 2 print as 01 00 02 00.
  b.facets({.entrySize = 4, .entries = {facetEntry(1, 2)}});
  // Values narrower than their form are shown as bytes, not read as wider numbers.
  b.verts({.form = 2, .numVars = 1, .numVerts = 1, .varSize = 2});
  b.last().payload += "\x56\x78";
  b.write(file("full.pac"));
  RunResult r = run("pacdump", {"-r", "full.pac"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string zeros20 = "      00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n";
  EXPECT_EQ(
      r.out,
      std::string(HEAD) +
          "       0     9     0      0       160  attribute list: 4 attributes (1 shader, 1 table, 1 light, 1 empty)\n"
          "    attribute 0: gouraud link=-1 color=255,255,255,255 flags=0x0 ka=0.5 kd=0 ks=0 sp=0   \n"
          "    attribute 1: texture name=t.img link=-1 offset=0,0,0 scale=1,1,1 flags=0x1 repeat\n"
          "    attribute 2: light link=-1 color=255,255,255,0 intensity=1\n"
          "    attribute 3: empty\n"
          "     168    10     0      0        98  vertex list: 1 vertex x 6 float values\n"
          "    vertex 0: 1 2 0 0 3 1\n"
          "     274     7     0      0        70  light list: 1 light: directional (0, 0, 1)\n"
          "    light 0: flags 0x0, attribute 2, vertex 0, spares 0 1 1\n"
          "     352    10     0      0        76  vertex list: 1 vertex x 1 value of type 9, 2 bytes each\n"
          "    vertex 0: 12 34\n"
          "     436    10     0      0        82  vertex list: 1 vertex x 2 fixed values\n"
          "    vertex 0: 0.5 -1\n"
          "     526    11     0      0       102  simple polygon list: 1 polygon\n"
          "    polygon 0: number 7, attribute 1, 1 vertex from 0\n"
          "     636    12     0      0       112  indexed polygon list: 1 polygon, 2 vertex numbers\n"
          "    polygon 0: number 3, attribute 0, vertices 0 0\n"
          "     756     6     0      0       164  camera: eye (0, 0, -16384), look-at direction (0, 0, 1), near 384\n"
          "    type 2, flags 0x1, up (0, 1, 0), projValue 2, valueA 16384, valueB 48384\n"
          "    rest:\n" +
          zeros20 + "      01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n" + zeros20 + zeros20 +
          zeros20 +
          "     928    16     1      0        78  facet array: 1 entry of 4 bytes\n"
          "    entry 0: 01 00 02 00\n"
          "    1014    10     0      0        76  vertex list: 1 vertex x 1 value of type 2, 2 bytes each\n"
          "    vertex 0: 56 78\n");
}

TEST_F(Pacdump, ListsWithoutTheirListsAsTheyStand) {
  SceneBuilder b;
  // Polygon 0 takes numbers 0 and 1 of vertNums and prints 5 6. Polygon 1 wants three from
  // position 1, but only two are left, so its range is described instead. With no vertex list to
  // check against, this is no damage and the exit code stays 0.
  b.indexed({.polys = {{0, 1, 2, 0}, {1, 0, 3, 1}}, .vertNums = {5, 6, 7}}).lights({.lights = {{1, 0, 9}}});
  // An attribute list alone does not lift the note about missing lists, since there is still no
  // vertex list before the second indexed list.
  b.attrs({}).indexed({});
  b.write(file("loose.pac"));
  RunResult r = run("pacdump", {"-r", "loose.pac"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, std::string(HEAD) +
                       "       0    12     0      0       122  indexed polygon list: 2 polygons, 3 vertex numbers, with "
                       "no attribute or vertex list before it\n"
                       "    polygon 0: number 0, attribute 1, vertices 5 6\n"
                       "    polygon 1: number 1, attribute 0, 3 vertex numbers from 1, outside the list\n"
                       "     130     7     0      0        70  light list: 1 light: positional (vertex 9), with no "
                       "attribute or vertex list before it\n"
                       "    light 0: flags 0x1, attribute 0, vertex 9, spares 0 1 1\n"
                       "     208     9     0      0        58  attribute list: 0 attributes\n"
                       "     274    12     0      0       100  indexed polygon list: 0 polygons, 0 vertex numbers, with "
                       "no attribute or vertex list before it\n");
}

TEST_F(Pacdump, StopsAtADamagedPacket) {
  SceneBuilder b;
  b.attrs({Shader{}}).verts({.values = vertex6({0, 0, 0}, {0, 0, 1})});
  b.simple({.polys = {{0, 0, 2, 0}}});  // two vertices of a list of one
  // This camera must not show up in the output: the listing ends at the damaged packet before it.
  b.camera({});
  b.write(file("bad.pac"));
  RunResult r = run("pacdump", {"bad.pac"});
  EXPECT_EQ(r.exitCode, 13);
  // The damaged packet still gets its row, with the header fields that could be read, and only the
  // record column says damaged.
  EXPECT_EQ(r.out, std::string(HEAD) +
                       "       0     9     0      0        88  attribute list: 1 attribute (1 shader)\n"
                       "      96    10     0      0        98  vertex list: 1 vertex x 6 float values\n"
                       "     202    11     0      0       102  damaged\n");
  EXPECT_EQ(r.err,
            "getPLPac: damaged polygon list packet at offset 202: polygon 0 takes 2 vertices from 0, of 1\n"
            "pacdump: damaged packet at offset 202\n");

  // A file that ends inside a payload, and one that is no packet file.
  std::string bytes = b.bytes();
  // The vertex list starts at 96 and its payload of 98 bytes at 104, so a cut at 150 leaves 46 of
  // them. The header is whole and the payload is not.
  writeFile(file("cut.pac"), bytes.substr(0, 150));
  r = run("pacdump", {"cut.pac"});
  EXPECT_EQ(r.exitCode, 13);
  EXPECT_NE(r.err.find("getVertList: vertex list packet at offset 96 cannot be read whole\n"
                       "pacdump: damaged packet at offset 96\n"),
            std::string::npos)
      << r.err;
  writeFile(file("text"), "a text file, not a packet file\n");
  r = run("pacdump", {"text"});
  EXPECT_EQ(r.exitCode, 13);
  // The text is read as a header: 'a' is 97, the blank 32, "te" is 0x6574 = 25972 and "xt f" is
  // 0x66207478 = 1713403000, all low byte first. The row appears before the skip over the payload
  // fails.
  EXPECT_EQ(r.out, std::string(HEAD) + "       0    97    32  25972 1713403000  -\n");
  // The file has 31 bytes, 23 of them after the header, so the skip overshoots by 1713403000 - 23
  // = 1713402977.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            "nextFetchItem: premature EOF (1713402977 bytes skipped past the end)\n");
  EXPECT_NE(r.err.find("pacdump: damaged packet at offset 0\n"), std::string::npos) << r.err;
}

// Offsets count on past 4 GiB: two packets of almost 2 GiB each (skipped, never read: the
// file is sparse), and one at 4294967296.
TEST_F(Pacdump, OffsetsBeyondFourGiB) {
  // With its 8 header bytes such a packet takes exactly 2^31 bytes, so the second starts at
  // 2147483648 and the third at 4294967296, the first offset that does not fit in 32 bits.
  const uint32_t big = 0x7FFFFFF8;
  const int fd = open(file("big.pac").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Bytes 4 to 7 are the payload length, low byte first.
  const unsigned char skip[8] = {40, 0, 0, 0, big & 0xff, big >> 8 & 0xff, big >> 16 & 0xff, big >> 24};
  const unsigned char last[8] = {41, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(pwrite(fd, skip, 8, 0), 8);
  ASSERT_EQ(pwrite(fd, skip, 8, 8 + off_t{big}), 8);
  // The cast to off_t comes before the doubling; in 32 bits, twice 0x80000000 would wrap to 0 and
  // overwrite the first header. This last header also gives the file its full size, so that the
  // second skip ends inside it.
  ASSERT_EQ(pwrite(fd, last, 8, 2 * (8 + off_t{big})), 8);
  close(fd);
  RunResult r = run("pacdump", {"big.pac"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, std::string(HEAD) +
                       "       0    40     0      0 2147483640  -\n"
                       "2147483648    40     0      0 2147483640  -\n"
                       "4294967296    41     0      0         0  -\n");
}

TEST_F(Pacdump, FilesAndOptions) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{}, 90, USAGE},
      {{"-x", "a.pac"}, 90, std::string("pacdump: '-x' unknown option\n") + USAGE},
      {{"a.pac", "b.pac"}, 90, USAGE},
      {{"none.pac"}, 10, "openFD: Cannot open file 'none.pac'\nopenFD: No such file or directory\n"},
      {{"inc.pac"},
       10,
       "openFD: Cannot open file 'missing.pac'\nopenFD: No such file or directory\npacdump: the include packet at offset 0 cannot be followed\n"},
  };
  // Written before the loop because the last case reads it. Its own include names a file that is
  // never made, so the failure comes from following the include, not from opening the argument.
  SceneBuilder inc;
  inc.include("missing.pac");
  inc.write(file("inc.pac"));
  for (const Case& c : cases) {
    RunResult r = run("pacdump", c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // Standard input, and an include of no file.
  SceneBuilder none;
  // A payload of a single null and an empty payload both mean an include without a name. Neither
  // is an error, and the listing goes on after them.
  none.raw(packet(255, 0, 0, std::string(1, '\0'))).raw(packet(255, 0, 0, ""));
  RunResult r = run("pacdump", {"-"}, {}, none.bytes());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, std::string(HEAD) +
                       "       0   255     0      0         1  include of no file\n"
                       "      10   255     0      0         0  include of no file\n");
}

}  // namespace
