// umbragen's runs: the lights a run casts shadows from, the options, what the input walk copies
// or drops, the match text, includes, bump counts, and the failures with their messages and
// exit codes.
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
  // ^major=7 offers everything but the light list, which is copied unread (its attribute and
  // vertex lists, read, go with no list): the default light (1, 1, -1) stands, and the +z square
  // casts nothing.
  ASSERT_EQ(umbragen({"in.pac", "out.pac", "^major=7"}).exitCode, 0);
  auto out = packetsOf();
  EXPECT_EQ(majors(out), "7 9 10 11");
  EXPECT_EQ(out[0], (ReadPacket{7, 0, 0, b.packets()[2].payload}));
  // M=9/0 compares no bit: everything is offered, and the shadows are made.
  ASSERT_EQ(umbragen({"in.pac", "out.pac", "M=9/0"}).exitCode, 0);
  EXPECT_EQ(packetsOf().size(), 15u);
  // M=27/15 selects the majors whose low four bits are 11 (27 & 15): the polygon list is read,
  // its attribute and vertex lists are not, so binding it fails.
  RunResult r = umbragen({"in.pac", "out.pac", "M=27/15"});
  EXPECT_EQ(r.exitCode, 35);
  EXPECT_NE(r.err.find("bindListsToPL: NULL attribute list\n"), std::string::npos) << r.err;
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

}  // namespace
}  // namespace umbratest
