// umbragen's runs: the lights a run casts shadows from, the options, what the input walk copies
// or drops, the match text, includes, bump counts, and the failures with their messages and
// exit codes.
#include <cmath>
#include <limits>

#include "tests/tools/umbragen/UmbragenTest.h"

namespace umbratest {
namespace {

class Run : public Umbragen {
 protected:
  // A square at z = 1000 facing +z, in a polygon list of the given value.
  static void addSquare(SceneBuilder& b, int value = 0, Shader shader = {}) {
    std::vector<double> values;
    addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
    b.attrs({shader}, value).verts({.values = values}, value).simple({.polys = {{0, 0, 5, 0}}}, value);
  }
  // The light numbers of the shadow groups that follow packet at: the sp of their shaders.
  static std::vector<int> lightNumbers(const std::vector<ReadPacket>& out, size_t at) {
    std::vector<int> sp;
    for (; at + 3 <= out.size(); at += 3) sp.push_back(readShader(groupAt(out, at).descs.at(0)).sp);
    return sp;
  }
};

// Without a light list the default light shines along (1, 1, -1): a square facing -z is lit, one
// facing +z is not. With -l there are no shadows at all.
TEST_F(Run, DefaultLightAndNoDefaultLights) {
  for (bool facingLight : {true, false}) {
    SceneBuilder b;
    std::vector<Vec3> c = square(0, 0, 1000, 10);
    if (facingLight) std::reverse(c.begin(), c.end());
    std::vector<double> values;
    addPolygon(values, c, {0, 0, facingLight ? -1.0f : 1.0f});
    b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}}});
    write(b);
    ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
    // The default light list is used, not written.
    EXPECT_EQ(majors(packetsOf()).substr(0, 15), facingLight ? "9 10 11 9 10 11" : "9 10 11") << facingLight;
    ASSERT_EQ(umbragen({"-l", "in.pac", "out.pac"}).exitCode, 0);
    EXPECT_EQ(majors(packetsOf()), "9 10 11");
  }
}

// The lights are those current at the first polygon list: a light list after it is copied but
// casts nothing; one before it casts shadows even with -l.
TEST_F(Run, LightsOfTheFirstPolygonList) {
  SceneBuilder b;
  addSquare(b);
  addLights(b, {{0, {0, 0, 1}}});
  write(b);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  EXPECT_EQ(majors(packetsOf()), "9 10 11 9 10 7");
  SceneBuilder c;
  addLights(c, {{0, {0, 0, 1}}});
  addSquare(c);
  write(c);
  ASSERT_EQ(umbragen({"-l", "in.pac", "out.pac"}).exitCode, 0);
  EXPECT_EQ(majors(packetsOf()), "9 10 7 9 10 11 9 10 11 9 10 11 9 10 11");
}

// Several lights: after the scene, the pass-1 groups light by light, then the pass-2 groups in
// the same order; each light's shadow shaders carry its number, index + -I (truncated toward
// zero, kept in 16 bits: the numbers wrap, and the lights are still found).
TEST_F(Run, SeveralLightsAndTheirNumbers) {
  SceneBuilder b;
  addLights(b, {{0, {0, 0, 1}}, {0, {0, 0.5f, 1}}, {1, {0, 0, 5000}}});
  addSquare(b);
  write(b);
  struct Case {
    const char* offset;
    std::vector<int> numbers;
  };
  for (const Case& c : {Case{"0", {0, 1, 2}}, Case{"5", {5, 6, 7}}, Case{"2.9", {2, 3, 4}}, Case{"-1", {-1, 0, 1}},
                        Case{"32767", {32767, -32768, -32767}}}) {
    RunResult r = umbragen({"-I", c.offset, "in.pac", "out.pac"});
    ASSERT_EQ(r.exitCode, 0) << c.offset << r.err;
    auto out = packetsOf();
    // The scene (6 packets), a cap group per light, then per light a near-plane group and a
    // side group.
    ASSERT_EQ(out.size(), 6u + 3 * 3 + 3 * 6) << c.offset;
    EXPECT_EQ(lightNumbers({out.begin(), out.begin() + 15}, 6), c.numbers) << c.offset;
    std::vector<int> pass2 = lightNumbers(out, 15);
    EXPECT_EQ(pass2, (std::vector<int>{c.numbers[0], c.numbers[0], c.numbers[1], c.numbers[1], c.numbers[2], c.numbers[2]}))
        << c.offset;
  }
}

// -v gives the value of every packet of a shadow list; the scene keeps its own values. -S
// writes the shadow lists alone.
TEST_F(Run, ValueAndShadowsOnly) {
  SceneBuilder b;
  addLights(b, {{0, {0, 0, 1}}}, 4);
  addSquare(b, 3);
  write(b);
  ASSERT_EQ(umbragen({"-v", "-7", "in.pac", "out.pac"}).exitCode, 0);
  auto out = packetsOf();
  ASSERT_EQ(out.size(), 15u);
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].value, i < 3 ? 4 : i < 6 ? 3 : -7) << i;
  ASSERT_EQ(umbragen({"-S", "-v", "70000", "in.pac", "shadows.pac"}).exitCode, 0);
  auto shadows = packetsOf("shadows.pac");
  ASSERT_EQ(shadows.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    ReadPacket want = out[6 + i];
    want.value = 70000 - 65536;
    EXPECT_EQ(shadows[i], want) << i;
  }
}

// -N sets the near distance of the near plane and of every camera written, the input's own
// camera included; without -N the camera's own near distance is the plane's.
TEST_F(Run, NearDistance) {
  SceneBuilder b;
  addLights(b, {{0, {0, 0, 1}}});
  Cam cam;
  cam.near = 500;
  cam.rest = "carried";
  b.camera(cam, 2, 9);
  addSquare(b);
  write(b);
  struct Case {
    std::vector<std::string> args;
    float near;
  };
  for (const Case& c : {Case{{}, 500}, Case{{"-N", "100"}, 100}}) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"in.pac", "out.pac"});
    ASSERT_EQ(umbragen(args).exitCode, 0);
    auto out = packetsOf();
    ASSERT_EQ(majors(out), "9 10 7 6 9 10 11 9 10 11 9 10 11 9 10 11");
    Cam want = cam;
    want.near = c.near;
    EXPECT_EQ(out[3], (ReadPacket{6, 2, 9, cameraPayload(want)}));
    for (const Vec3& p : shadowPoints(groupAt(out, 10).verts)) EXPECT_EQ(p[2], c.near);
  }
}

// Packets the walk has no action for are copied where they stand, or dropped with -S; attribute
// and vertex lists appear only in front of the lists that use them.
TEST_F(Run, OtherPacketsCopiedOrDropped) {
  SceneBuilder b;
  b.raw(packet(20, 1, 2, "unknown"));
  b.attrs({Shader{}}).verts({.values = vertex6({0, 0, 0}, {0, 0, 1})});  // used by nothing
  addLights(b, {{0, {0, 0, 1}}});
  b.facets({.entries = {facetEntry(0, 1)}});
  addSquare(b);
  b.raw(packet(30, 0, 0, std::string(5000, 'x')));
  write(b);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  auto out = packetsOf();
  ASSERT_EQ(majors(out), "20 9 10 7 16 9 10 11 30 9 10 11 9 10 11 9 10 11");
  EXPECT_EQ(out[0], (ReadPacket{20, 1, 2, "unknown"}));
  EXPECT_EQ(out[8].payload, std::string(5000, 'x'));
  ASSERT_EQ(umbragen({"-S", "in.pac", "out.pac"}).exitCode, 0);
  EXPECT_EQ(majors(packetsOf()), "9 10 11 9 10 11 9 10 11");
}

// The match text limits the input walk only: packets it does not select are copied as they
// stand (dropped with -S); selected ones are read. A packet is selected when its tag ANDed with
// the mask equals the number ANDed with the mask.
TEST_F(Run, MatchTexts) {
  SceneBuilder b;
  addLights(b, {{0, {0, 0, 1}}});
  addSquare(b);
  write(b);
  const std::string input = readFile(file("in.pac"));
  // Nothing selected: the input unchanged and no shadows; with -S nothing at all.
  ASSERT_EQ(umbragen({"in.pac", "out.pac", "v=99"}).exitCode, 0);
  EXPECT_EQ(readFile(file("out.pac")), input);
  ASSERT_EQ(umbragen({"-S", "in.pac", "out.pac", "v=99"}).exitCode, 0);
  EXPECT_EQ(readFile(file("out.pac")), "");
  // ^major=7 takes everything but the light list, which is copied where it stands after its
  // attribute and vertex lists (which the walk took, and writes in front of it), and read all
  // the same: its light (0, 0, 1) casts the +z square's shadow.
  ASSERT_EQ(umbragen({"in.pac", "out.pac", "^major=7"}).exitCode, 0);
  auto out = packetsOf();
  EXPECT_EQ(majors(out), "9 10 7 9 10 11 9 10 11 9 10 11 9 10 11");
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(out[i], (ReadPacket{b.packets()[i].major, 0, 0, b.packets()[i].payload})) << i;
  // M=9/0 compares no bit: everything is taken, and the shadows are made.
  ASSERT_EQ(umbragen({"in.pac", "out.pac", "M=9/0"}).exitCode, 0);
  EXPECT_EQ(packetsOf().size(), 15u);
  // M=27/15 selects the majors whose low four bits are 11 (27 & 15): the polygon list is taken,
  // bound to the attribute and vertex lists that are copied where they stand (and read).
  ASSERT_EQ(umbragen({"in.pac", "out.pac", "M=27/15"}).exitCode, 0);
  out = packetsOf();
  EXPECT_EQ(majors(out), "9 10 7 9 10 9 10 11 9 10 11 9 10 11 9 10 11");
  EXPECT_EQ(sceneLists(out), sceneLists(readPacketFile(file("in.pac"))));
}

// A match text that selects some of the lists a list depends on, and not the others: the output
// is still the scene, every polygon and light list bound to its own attribute and vertex lists,
// and the polygon lists selected cast shadows under the scene's light (0, 0, 1), which the
// default light (1, 1, -1) would not give.
TEST_F(Run, MatchTextsKeepEveryListWithItsOwn) {
  SceneBuilder b;
  b.camera(Cam{.near = 100});
  addLights(b, {{0, {0, 0, 1}}});
  std::vector<double> values;
  addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
  b.attrs({Shader{.color = {200, 10, 10, 255}}}, 3).verts({.values = values}, 3).simple({.polys = {{0, 0, 5, 0}}}, 3);
  values.clear();
  for (Vec3 c : square(40, 0, 900, 10)) {
    auto v = vertex6(c, {0, 0, 1});
    values.insert(values.end(), v.begin(), v.end());
  }
  b.attrs({Shader{.color = {10, 200, 10, 128}}, Shader{}}).verts({.values = values}).indexed({.polys = {{0, 0, 5, 0}}, .vertNums = {0, 1, 2, 3, 0}});
  write(b);
  const auto in = readPacketFile(file("in.pac"));
  struct Case {
    const char* match;
    int shadowsFrom;  // polygon lists that cast
  };
  for (const Case& c : {Case{"M=9", 0}, Case{"M=10", 0}, Case{"M=11", 1}, Case{"M=12", 1}, Case{"^M=9", 2},
                        Case{"^M=10", 2}, Case{"^M=11", 1}, Case{"^M=12", 1}, Case{"M=6", 0}, Case{"^M=7", 2},
                        Case{"v=3", 1}, Case{"^v=3", 1}}) {
    SCOPED_TRACE(c.match);
    ASSERT_EQ(umbragen({"in.pac", "out.pac", c.match}).exitCode, 0);
    const auto out = packetsOf();
    EXPECT_EQ(sceneLists(out), sceneLists(in));
    // A cap list, near-plane polygons and sides for each that casts.
    EXPECT_EQ(shadowLists(out), 3 * c.shadowsFrom);
    // The camera is the scene's, copied or written again.
    ASSERT_EQ(out[0].major, 6);
    EXPECT_EQ(out[0].payload, in[0].payload);
  }
}

// Include packets are followed: the included scene stands in their place, as if it were inline.
TEST_F(Run, IncludedScene) {
  SceneBuilder inner;
  addLights(inner, {{0, {0, 0, 1}}});
  addSquare(inner);
  write(inner, "inline.pac");
  write(inner, "part.pac");
  SceneBuilder outer;
  outer.include("part.pac");
  write(outer);
  ASSERT_EQ(umbragen({"inline.pac", "want.pac"}).exitCode, 0);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  EXPECT_EQ(readFile(file("out.pac")), readFile(file("want.pac")));
}

// A bump-count packet before the only polygon list, two lights: once in the copied scene, and
// once in each light's pass-1 group, before that light's shadow list; with -S only the latter.
TEST_F(Run, BumpCounts) {
  SceneBuilder b;
  addLights(b, {{0, {0, 0, 1}}, {0, {0, 1, 1}}});
  b.bump({1, 2, 3, 4}, 5, 6);
  addSquare(b);
  write(b);
  const ReadPacket bump{15, 5, 6, bumpPayload({1, 2, 3, 4})};
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  auto out = packetsOf();
  ASSERT_EQ(majors(out), "9 10 7 15 9 10 11 15 9 10 11 15 9 10 11 9 10 11 9 10 11 9 10 11 9 10 11");
  for (size_t i : {3u, 7u, 11u}) EXPECT_EQ(out[i], bump) << i;
  ASSERT_EQ(umbragen({"-S", "in.pac", "out.pac"}).exitCode, 0);
  auto shadows = packetsOf();
  ASSERT_EQ(majors(shadows).substr(0, 25), "15 9 10 11 15 9 10 11 9 1");
  EXPECT_EQ(shadows[0], bump);
  // Without a polygon list, a bump-count packet gathers the lights and makes the cap files.
  SceneBuilder c;
  addLights(c, {{0, {0, 0, 1}}});
  c.bump({9, 9, 9, 9});
  write(c);
  ASSERT_EQ(umbragen({"-S", "in.pac", "out.pac"}).exitCode, 0);
  EXPECT_EQ(majors(packetsOf()), "15");
}

// A light list of no lights casts nothing; bump counts are only copied.
TEST_F(Run, NoLights) {
  SceneBuilder b;
  b.attrs({}).verts({.values = {}, .numVerts = 0}).lights({});
  b.bump({1, 1, 1, 1});
  addSquare(b);
  write(b);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  EXPECT_EQ(majors(packetsOf()), "9 10 7 15 9 10 11");
}

TEST_F(Run, UsageAndOptionErrors) {
  write(SceneBuilder{});
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string banner = "umbragen\n\tKorvane V3.25 386p ICCB 1.1\n\n";
  for (const Case& c : {Case{{"-x", "in.pac", "out.pac"}, "umbragen: '-x' unknown option\n"},
                        Case{{"in.pac", "out.pac", "-v"}, "umbragen: '-v' more values expected\n"},
                        Case{{"-I"}, "umbragen: '-I' more values expected\n"},
                        Case{{"in.pac", "out.pac", "v=1", "extra"}, ""},
                        Case{{"in.pac"}, ""},
                        Case{{"--"}, banner}}) {
    RunResult r = umbragen(c.args);
    EXPECT_EQ(r.exitCode, 90) << c.args[0];
    EXPECT_EQ(r.err, c.err + USAGE) << c.args[0];
    EXPECT_FALSE(fileExists(file("out.pac"))) << c.args[0];
  }
}

// A world size must be a positive finite number, a near distance a finite one above 0: anything
// else is refused before the output is made (0 or below would shadow the whole picture, a world
// of NaN or Inf write NaN vertices).
TEST_F(Run, NumbersThatMakeNoSenseAreRefused) {
  write(SceneBuilder{});
  for (const char* option : {"-s", "-N"})
    for (const char* word : {"0", "-5", "nan", "inf", "-inf", "1e39", "1e-50", "12abc", ""}) {
      RunResult r = umbragen({option, word, "in.pac", "out.pac"});
      EXPECT_EQ(r.exitCode, 90) << option << " " << word;
      EXPECT_EQ(r.err, std::string("umbragen: '") + option + "' takes a number from 1.17549e-38 to 3.40282e+38, not '" +
                           word + "'\n" + USAGE)
          << option << " " << word;
      EXPECT_FALSE(fileExists(file("out.pac")));
    }
  for (const char* word : {"1e-20", "2.5", "1e30"}) EXPECT_EQ(umbragen({"-s", word, "-N", word, "in.pac", "out.pac"}).exitCode, 0);
}

// No NaN or Inf is ever written: a light whose position or direction is not finite keeps its
// number and casts nothing (said for each), a polygon with a vertex that is no finite point casts
// nothing, and shadow polygons that would reach beyond the range of a float are left out (each
// said once a run). A camera whose near distance is no number is damaged; -N stands in for it.
TEST_F(Run, NoNumberThatIsNotFiniteIsWritten) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  auto allFinite = [](const std::vector<ReadPacket>& out) {
    for (const ReadPacket& p : out)
      if (p.major == 10)
        for (double v : readVerts(p.payload).values)
          if (!std::isfinite(v)) return false;
    return true;
  };
  struct Case {
    const char* what;
    std::vector<LightSpec> lights;
    std::vector<Vec3> corners;  // of the one polygon beside the +z square
    std::string err;
    const char* world;  // a world that holds the scene
    int shadowLists;    // the +z square's cap list, near-plane and side polygons, as far as they can be
  };
  const std::vector<Vec3> plain = square(50, 0, 1000, 10);
  for (const Case& c :
       {Case{"lights", {{0, {nan, 0, 1}}, {1, {0, inf, 0}}, {0, {0, 0, 1}}}, plain,
             "umbragen: WARNING light 0 has no finite direction: it casts no shadows\n"
             "umbragen: WARNING light 1 has no finite position: it casts no shadows\n",
             "64000", 3},
        Case{"points", {{0, {0, 0, 1}}}, {{50, 0, 1000}, {60, 0, nan}, {60, 10, 1000}, {50, 10, 1000}},
             "umbragen: WARNING polygons with a vertex that is no finite point cast no shadows\n", "64000", 3},
        Case{"range", {{0, {0, 0, 1}}}, square(1e19f, 1e19f, 3e19f, 1e19f),
             "umbragen: WARNING shadow polygons beyond the range of a float are left out\n", "1e20", 3},
        // A direction so short that its near-plane projection runs out of range.
        Case{"projection", {{0, {0, 0, 1e-45f}}}, plain,
             "umbragen: WARNING shadow polygons beyond the range of a float are left out\n", "64000", 1}}) {
    SCOPED_TRACE(c.what);
    SceneBuilder b;
    addLights(b, c.lights);
    std::vector<double> values;
    addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
    addPolygon(values, c.corners, {0, 0, 1});
    b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}, {1, 0, 5, 5}}});
    write(b);
    RunResult r = umbragen({"-S", "-s", c.world, "in.pac", "out.pac"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    const auto out = packetsOf();
    EXPECT_TRUE(allFinite(out));
    EXPECT_EQ(shadowLists(out), c.shadowLists);
  }

  SceneBuilder b;
  b.camera(Cam{.near = nan});
  addLights(b, {{0, {0, 0, 1}}});
  addSquare(b);
  write(b);
  RunResult r = umbragen({"in.pac", "out.pac"});
  EXPECT_EQ(r.exitCode, 35);
  EXPECT_EQ(r.err, "umbragen: damaged camera: its near distance nan is not a finite number\n");
  r = umbragen({"-N", "100", "in.pac", "out.pac"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(Run, FilterCannotBeMade) {
  write(SceneBuilder{});
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  for (const Case& c : {Case{{"nope.pac", "out.pac"}, "openFD: Cannot open file 'nope.pac'\nopenFD: No such file or directory\n"},
                        Case{{"in.pac", "out.pac", "-"}, "newPacketFilter: error parsing match string\n"},
                        Case{{"in.pac", "out.pac", "size=4"}, "newPacketFilter: error parsing match string\n"},
                        Case{{"in.pac", "no/out.pac"}, "creatFD: Cannot create file 'no/out.pac'\ncreatFD: No such file or directory\n"}}) {
    RunResult r = umbragen(c.args);
    EXPECT_EQ(r.exitCode, 34) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
  }
}

// A walk that stops on a failure ends the run with 35 after the failing routine's message.
TEST_F(Run, WalkFailures) {
  struct Case {
    const char* what;
    SceneBuilder scene;
    std::string message;
  };
  std::vector<Case> cases;
  {
    SceneBuilder b;
    b.simple({.polys = {}});
    cases.push_back({"polygon list first", b, "bindListsToPL: NULL attribute list\n"});
  }
  {
    SceneBuilder b;
    addSquare(b);
    b.last().payload.resize(50);
    cases.push_back({"cut payload", b, "getSimplePolys"});
  }
  {
    SceneBuilder b;
    addLights(b, {{0, {0, 0, 1}}});
    b.raw(packet(15, 0, 0, "short"));
    cases.push_back({"bump count unreadable", b, "shdbumppl: Error in bump cnt packet read\n"});
  }
  for (Case& c : cases) {
    write(c.scene);
    RunResult r = umbragen({"in.pac", "out.pac"});
    EXPECT_EQ(r.exitCode, 35) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
  }
}

// Lists that cannot cast are copied as they stand and cast nothing: vertices of fewer than six
// values (no normals; with three not even a position), polygons whose attribute is a facet entry,
// which the shadow generator does not follow. With lights there are shadows missing, said once a
// run; without lights (-l, no light list) nothing is said. The castable list beside them casts.
TEST_F(Run, ListsThatCannotCastAreCopied) {
  auto narrow = [](int numVars) {
    std::vector<double> v;
    for (const Vec3& c : closed(square(40, 0, 1000, 10))) {
      auto full = vertex6(c, {0, 0, 1});
      v.insert(v.end(), full.begin(), full.begin() + numVars);
    }
    return Verts{.numVars = numVars, .values = v, .flags = numVars <= 4 ? 1 : 0};  // the few-values flag
  };
  auto scene = [&](bool lights) {
    SceneBuilder b;
    if (lights) addLights(b, {{0, {0, 0, 1}}});
    b.attrs({Shader{}}).verts(narrow(3)).simple({.polys = {{0, 0, 5, 0}}});
    b.attrs({Shader{}}).verts(narrow(5)).simple({.polys = {{0, 0, 5, 0}}});
    b.facets({.entries = {facetEntry(0, 0)}});
    std::vector<double> values;
    addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
    addPolygon(values, square(-40, 0, 1000, 10), {0, 0, 1});
    b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}, {1, -2, 5, 5}}});
    return b;
  };
  write(scene(false));
  RunResult r = umbragen({"-l", "in.pac", "out.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(file("out.pac")), readFile(file("in.pac")));

  write(scene(true));
  r = umbragen({"in.pac", "out.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            "umbragen: WARNING a polygon list of 3 values a vertex casts no shadows\n"
            "umbragen: WARNING polygons whose attribute is a facet entry cast no shadows\n");
  const auto out = packetsOf();
  EXPECT_EQ(sceneLists(out), sceneLists(readPacketFile(file("in.pac"))));
  // The one square that casts: its cap list of one polygon, near-plane polygons and sides.
  EXPECT_EQ(shadowLists(out), 3);
}

// umbragen on its own output: the earlier run's shadow lists of this run's lights are dropped
// and made again, so a second run gives the first run's output again, and a run after a light
// was added gives what a run on the new scene gives. Shadow lists of other light numbers (another
// run's, numbered apart with -I) are kept as they stand and cast nothing.
TEST_F(Run, RunOnItsOwnOutput) {
  auto scene = [](const std::vector<LightSpec>& lights) {
    SceneBuilder b;
    b.camera(Cam{.near = 100});
    addLights(b, lights);
    addSquare(b);
    return b;
  };
  const LightSpec first{0, {0, 0, 1}}, added{1, {0, 50, 2000}};
  write(scene({first}));
  ASSERT_EQ(umbragen({"in.pac", "once.pac"}).exitCode, 0);
  RunResult r = umbragen({"once.pac", "twice.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(file("twice.pac")), readFile(file("once.pac")));

  // The scene with a second light, followed by the first run's shadow lists.
  SceneBuilder grown = scene({first, added});
  write(grown, "grown.pac");
  ASSERT_EQ(umbragen({"grown.pac", "want.pac"}).exitCode, 0);
  const auto once = readPacketFile(file("once.pac"));
  const size_t sceneEnd = grown.packets().size();  // where the first run's shadows begin
  for (size_t i = sceneEnd; i < once.size(); ++i) grown.raw(packet(once[i].major, once[i].minor, once[i].value, once[i].payload));
  write(grown);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  EXPECT_EQ(readFile(file("out.pac")), readFile(file("want.pac")));

  // Shadows numbered from 5 by another run are kept among the copied scene: the same polygons and
  // vertices, under the same shadow shaders (read into one block: descriptor flags 0).
  ASSERT_EQ(umbragen({"-S", "-I", "5", "in.pac", "apart.pac"}).exitCode, 0);
  const auto apart = readPacketFile(file("apart.pac"));
  SceneBuilder both = scene({first});
  for (const ReadPacket& p : apart) both.raw(packet(p.major, p.minor, p.value, p.payload));
  write(both);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  const auto out = packetsOf();
  ASSERT_GE(out.size(), both.packets().size());
  const size_t own = scene({first}).packets().size();
  for (size_t i = 0; i < both.packets().size(); ++i) {
    const FixturePacket& want = both.packets()[i];
    ASSERT_EQ(out[i].major, want.major) << i;
    if (want.major != 9) {
      EXPECT_EQ(out[i].payload, want.payload) << i;
      continue;
    }
    const auto got = readDescs(out[i].payload), was = readDescs(want.payload);
    ASSERT_EQ(got.size(), was.size()) << i;
    for (size_t k = 0; k < got.size(); ++k) {
      if (i < own) {  // the scene's own lists
        EXPECT_EQ(got[k], was[k]) << i;
        continue;
      }
      const ShaderRead g = readShader(got[k]), w = readShader(was[k]);
      EXPECT_TRUE(g.shader == w.shader && g.shaderFlags == w.shaderFlags && g.color == w.color && g.sp == w.sp) << i;
    }
  }
  EXPECT_EQ(shadowLists(out), shadowLists(apart) + 3);
}

}  // namespace
}  // namespace umbratest
