// Failures: the usage text for bad options, and inputs that cannot be read or drawn, each with
// its message and code; a failed run leaves no picture and an existing file as it was.
#include <sys/stat.h>

#include "tests/tools/pac2pic/Pac2picTest.h"

namespace pictest {
namespace {

// True for whatever stat can reach, a directory or FIFO included; a failure of stat for another
// reason also counts as absent.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;  // before the usage text
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes, so it must stay in the namespace of its type.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from a test class, so the parameter comes in through
// WithParamInterface rather than TestWithParam.
class Usage : public Pac2pic, public ::testing::WithParamInterface<UsageCase> {};

// The scene in in.pac is the drawable square that other tests use, so the arguments alone account
// for the refusal. The whole of standard error is compared, which means nothing may be printed
// besides the message and the usage text.
TEST_P(Usage, PrintsTheUsageTextAndEndsWith90) {
  SceneBuilder b;
  addFaces(b, Shader{}, {axisRect({0, 0, 1000}, {0, 0, -1}, 100, 100)});
  b.write(file("in.pac"));
  RunResult r = pac2pic(GetParam().args);
  EXPECT_EQ(r.exitCode, 90);
  EXPECT_EQ(r.err, GetParam().message + USAGE);
  EXPECT_FALSE(exists(file("out.pic")));
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. In missing_value, -r comes after both file names and finds one value where it
// takes two.
INSTANTIATE_TEST_SUITE_P(
    Cases, Usage,
    ::testing::Values(UsageCase{"no_names", {}, ""}, UsageCase{"one_name", {"in.pac"}, ""}, UsageCase{"three_names", {"in.pac", "out.pic", "more"}, ""},
                      UsageCase{"unknown_option", {"-x", "in.pac", "out.pic"}, "pac2pic: '-x' unknown option\n"},
                      UsageCase{"missing_value", {"in.pac", "out.pic", "-r", "10"}, "pac2pic: '-r' more values expected\n"},
                      UsageCase{"zero_width", {"-r", "0", "10", "in.pac", "out.pic"}, "pac2pic: resolution out of range (0 10)\n"},
                      UsageCase{"too_high", {"-r", "10", "40000", "in.pac", "out.pic"}, "pac2pic: resolution out of range (10 40000)\n"},
                      UsageCase{"fov_180", {"-f", "180", "in.pac", "out.pic"}, "pac2pic: field of view out of range (180)\n"},
                      UsageCase{"fov_0", {"-f", "0", "in.pac", "out.pic"}, "pac2pic: field of view out of range (0)\n"},
                      UsageCase{"negative_ambient", {"-a", "-0.5", "in.pac", "out.pic"}, "pac2pic: ambient out of range (-0.5)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The scene is a plain function pointer, so the lambdas in the table cannot capture anything;
// whatever they need they build from the builder they are handed.
struct FaultCase {
  const char* name;
  void (*scene)(SceneBuilder& b);
  int code;
  std::string message;  // a line of the messages
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// A square that can be drawn, as the last group of a scene.
void square(SceneBuilder& b) { addFaces(b, Shader{}, {axisRect({0, 0, 1000}, {0, 0, -1}, 100, 100)}); }

// Each scene breaks one thing, and its message is searched for within standard error, so other
// lines may surround it.
const FaultCase FAULTS[] = {
    {"cut_short",
     [](SceneBuilder& b) {
       // The length must be fixed from the full payload before the payload is cut; taken
       // afterwards it would match the shorter data and the file would be consistent.
       square(b);
       // The header keeps the length; the file ends inside the payload.
       b.last().numBytes = static_cast<int32_t>(b.last().payload.size());
       b.last().payload.resize(b.last().payload.size() - 3);
     },
     13, "pac2pic: the scene cannot be read\n"},
    {"polygons_without_attributes",
     [](SceneBuilder& b) {
       // No attribute list comes before the polygon list, which is what the run has to notice.
       b.verts({.values = vertex6({0, 0, 1000}, {0, 0, -1})}).simple({.polys = {{0, 0, 1, 0}}});
     },
     13, "bindListsToPL: NULL attribute list\n"},
    {"three_values_a_vertex",
     [](SceneBuilder& b) {
       // Twelve values at 3 per vertex make four vertices, the last repeating the first, so the
       // polygon's count of 4 fits and only the vertex size is at fault.
       b.attrs({Shader{}}).verts({.numVars = 3, .values = {0, 0, 1000, 1, 0, 1000, 1, 1, 1000, 0, 0, 1000}}).simple({.polys = {{0, 0, 4, 0}}});
     },
     13, "pac2pic: the vertex list of a polygon list has 3 values per vertex, 5 needed\n"},
    {"attribute_beyond_the_list",
     [](SceneBuilder& b) {
       std::vector<double> v;
       for (Vec3 p : {Vec3{0, 0, 1000}, Vec3{1, 0, 1000}, Vec3{0, 1, 1000}}) {
         auto x = vertex6(p, {0, 0, -1});
         v.insert(v.end(), x.begin(), x.end());
       }
       // The second number of the polygon is its attribute index: 3, where a list of one shader
       // has only index 0.
       b.attrs({Shader{}}).verts({.values = v}).simple({.polys = {{0, 3, 3, 0}}});
     },
     52, "getEntryByIndex: invalid attribute index (3)\n"},
};

class Fault : public Pac2pic, public ::testing::WithParamInterface<FaultCase> {};

// The output exists beforehand with known text, so a run that truncated or removed it before
// failing would show in the last comparison.
TEST_P(Fault, EndsTheRunAndLeavesTheOutputAsItWas) {
  SceneBuilder b;
  GetParam().scene(b);
  b.write(file("in.pac"));
  writeFile(file("out.pic"), "an older picture");
  RunResult r = pac2pic({"in.pac", "out.pic"});
  EXPECT_EQ(r.exitCode, GetParam().code) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(readFile(file("out.pic")), "an older picture");
}

INSTANTIATE_TEST_SUITE_P(Cases, Fault, ::testing::ValuesIn(FAULTS), [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pac2pic, InputsThatCannotBeRead) {
  RunResult r = pac2pic({"missing.pac", "out.pic"});
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(r.err, "openFD: Cannot open file 'missing.pac'\nopenFD: No such file or directory\n");
  EXPECT_FALSE(exists(file("out.pic")));
  // The scene is read once per walk: a FIFO is refused by name, as a scene and as an include,
  // never waited on (standard input, "-", is kept whole for the walks).
  SceneBuilder b;
  square(b);
  ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
  r = pac2pic({"fifo", "out.pic"});
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(r.err, "pac2pic: 'fifo' is a FIFO, not a regular file\n");
  SceneBuilder withInclude;
  withInclude.raw(packet(255, 0, 0, std::string("fifo") + '\0'));
  withInclude.write(file("inc.pac"));
  r = pac2pic({"inc.pac", "out.pic"});
  EXPECT_EQ(r.exitCode, 13);
  EXPECT_EQ(r.err, "pacInclude: 'fifo' is a FIFO, not a regular file\npac2pic: the scene cannot be read\n");
  EXPECT_FALSE(exists(file("out.pic")));
  // An output that is the input is refused before anything is touched.
  b.write(file("in.pac"));
  r = pac2pic({"in.pac", "in.pac"});
  EXPECT_EQ(r.exitCode, 11);
  EXPECT_EQ(r.err, "pac2pic: input and output are the same file 'in.pac' 'in.pac'\n");
  EXPECT_EQ(readFile(file("in.pac")), b.bytes());
}

// Sizes the image tools cannot read back, and buffers past the memory limit (PICMEM_KORV, in
// MiB, default 2 GiB), are refused before anything is made: the picture, its depth buffer and
// the first light's counts at once, each further light's counts before they are made.
TEST_F(Pac2pic, SizesAndMemoryLimits) {
  SceneBuilder b;
  square(b);
  b.write(file("in.pac"));
  struct Case {
    std::vector<std::string> args;
    Env env;
    std::string err;
  };
  const std::string limit = " limit (PICMEM_KORV)\n";
  const std::vector<Case> cases = {
      {{"-r", "16376", "100", "in.pac", "out.pic"}, {},
       "pac2pic: output width 16376 exceeds the 16375-pixel limit of a 65500-byte line buffer\n"},
      {{"-r", "16000", "16000", "in.pac", "out.pic"}, {},
       "pac2pic: a 16000 x 16000 picture needs 2442 MiB for its buffers (with one light's shadows), above the 2048 MiB" +
           limit},
      {{"-r", "1000", "1000", "in.pac", "out.pic"}, {{"PICMEM_KORV", "9"}},
       "pac2pic: a 1000 x 1000 picture needs 10 MiB for its buffers (with one light's shadows), above the 9 MiB" + limit},
      {{"-r", "1000", "1000", "shadows.pac", "out.pic"}, {{"PICMEM_KORV", "11"}},
       "pac2pic: the shadows of light 1 need 2 MiB more, above the 11 MiB" + limit},
  };
  ASSERT_EQ(run("mkscene", {"scene.pac"}).exitCode, 0);
  ASSERT_EQ(run("umbragen", {"scene.pac", "shadows.pac"}).exitCode, 0);
  writeFile(file("out.pic"), "the old picture");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult r = run("pac2pic", c.args, c.env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(readFile(file("out.pic")), "the old picture");
  }
  // The most the limit lets through, and a setting that raises it.
  EXPECT_EQ(run("pac2pic", {"-r", "16375", "2", "in.pac", "out.pic"}).exitCode, 0);
  EXPECT_EQ(run("pac2pic", {"-r", "1000", "1000", "shadows.pac", "out.pic"}, {{"PICMEM_KORV", "12"}}).exitCode, 0);
}

// The scene is good and the directories are never made, so only creating the output can fail. Just
// the code and the path are checked, which leaves the rest of the message free to vary.
TEST_F(Pac2pic, AnOutputThatCannotBeCreated) {
  SceneBuilder b;
  square(b);
  b.write(file("in.pac"));
  RunResult r = pac2pic({"in.pac", "no/such/dir/out.pic"});
  EXPECT_EQ(r.exitCode, 11);
  EXPECT_NE(r.err.find("no/such/dir/out.pic"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pictest
