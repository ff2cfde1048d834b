// umbragen's geometry on scenes small enough to work out by hand: which polygons face a light,
// where the shadow volume's sides reach, what the near plane closes, and which way each shadow
// polygon faces the viewer.
#include <algorithm>
#include <cmath>

#include "tests/tools/umbragen/UmbragenTest.h"

namespace umbratest {
namespace {

class Geometry : public Umbragen {};

// A square at z = 1000 facing +z under a directional light along +z, with a world of 100: the
// whole output, packet by packet.
TEST_F(Geometry, SquareUnderDirectionalLightWholeFile) {
  SceneBuilder b;
  addLights(b, {{0, {0, 0, 1}}});
  std::vector<double> values;
  addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
  b.attrs({Shader{.shader = 2, .color = {200, 10, 10, 255}}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}}});
  write(b);
  RunResult r = umbragen({"-s", "100", "in.pac", "out.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The square lies beyond the world, which the run says.
  EXPECT_EQ(r.err, "umbragen: WARNING the world size 100 is smaller than the scene, which reaches 1000 from the "
                   "origin: its shadows are cut off at the world's faces\n");
  auto out = packetsOf();
  ASSERT_EQ(majors(out), "9 10 7 9 10 11 9 10 11 9 10 11 9 10 11");
  // The scene as read.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(out[i], (ReadPacket{b.packets()[i].major, 0, 0, b.packets()[i].payload})) << i;

  // Pass 1: the cap square, seen from the viewer at the origin from behind.
  Group cap = groupAt(out, 6);
  EXPECT_EQ(cap.descs, std::vector<std::string>{shadowDesc(GREY, 0x10, 0, 1)});
  EXPECT_EQ(shadowPoints(cap.verts), closed(square(0, 0, 1000, 10)));
  EXPECT_EQ(cap.polys.flags, 0x0100);
  ASSERT_EQ(cap.polys.polys.size(), 1u);
  EXPECT_EQ(cap.polys.polys[0].numVerts, 5);

  // Pass 2: the near plane at 384 closes the volume with the square's projection, in reverse
  // order; it faces the viewer.
  Group nearGroup = groupAt(out, 9);
  EXPECT_EQ(nearGroup.descs, std::vector<std::string>{shadowDesc(GREY, 0, 0, 1)});
  std::vector<Vec3> reversed = closed(square(0, 0, 384, 10));
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(shadowPoints(nearGroup.verts), reversed);
  EXPECT_EQ(nearGroup.polys.auxCount, 1);

  // The four sides reach from the square down to the world's face z = -100, each A, A', B',
  // B, A as the cap square runs; all face away from the viewer.
  Group sides = groupAt(out, 12);
  EXPECT_EQ(sides.descs, std::vector<std::string>{shadowDesc(GREY, 0x10, 0, 1)});
  std::vector<Vec3> corners = closed(square(0, 0, 1000, 10)), expected;
  for (int e = 0; e < 4; ++e) {
    Vec3 a = corners[size_t(e)], bb = corners[size_t(e) + 1];
    expected.insert(expected.end(), {a, {a[0], a[1], -100}, {bb[0], bb[1], -100}, bb, a});
  }
  EXPECT_EQ(shadowPoints(sides.verts), expected);
  ASSERT_EQ(sides.polys.polys.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const Poly& p = sides.polys.polys[size_t(i)];
    EXPECT_EQ(p.polyNum, i);
    EXPECT_EQ(p.numVerts, 5);
    EXPECT_EQ(p.firstVert, 5 * i);
  }
  EXPECT_EQ(sides.polys.auxCount, 4);
}

// A cube with outward vertex normals under a directional light along +z: only its top face
// faces the light. With every face's vertex order reversed (the normals unchanged) the same face
// is the cap, now running the other way with the reversed plane normal, which turns it and its
// sides toward the viewer.
TEST_F(Geometry, CubeTopIsTheOnlyCap) {
  const std::vector<std::vector<Vec3>> faces = {
      {{-1, -1, 11}, {1, -1, 11}, {1, 1, 11}, {-1, 1, 11}},   // top, +z
      {{-1, -1, 9}, {-1, 1, 9}, {1, 1, 9}, {1, -1, 9}},       // bottom, -z
      {{1, -1, 9}, {1, 1, 9}, {1, 1, 11}, {1, -1, 11}},       // +x
      {{-1, -1, 9}, {-1, -1, 11}, {-1, 1, 11}, {-1, 1, 9}},   // -x
      {{-1, 1, 9}, {-1, 1, 11}, {1, 1, 11}, {1, 1, 9}},       // +y
      {{-1, -1, 9}, {1, -1, 9}, {1, -1, 11}, {-1, -1, 11}}};  // -y
  const std::vector<Vec3> normals = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "outward");
    SceneBuilder b;
    addLights(b, {{0, {0, 0, 1}}});
    std::vector<double> values;
    Polys polys;
    for (size_t f = 0; f < faces.size(); ++f) {
      std::vector<Vec3> c = faces[f];
      if (reversed) std::reverse(c.begin(), c.end());
      addPolygon(values, c, normals[f]);
      polys.polys.push_back({int(f), 0, 5, int(5 * f)});
    }
    b.attrs({Shader{}}).verts({.values = values}).simple(polys);
    write(b);
    ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
    auto out = packetsOf();
    // The cube stands between the eye and the near plane (384), and its shadow runs toward the
    // eye: no near-plane polygon, only the cap and the sides.
    ASSERT_EQ(majors(out), "9 10 7 9 10 11 9 10 11 9 10 11");
    Group cap = groupAt(out, 6);
    ASSERT_EQ(cap.polys.polys.size(), 1u);
    EXPECT_EQ(cap.polys.polys[0].polyNum, 0);
    std::vector<Vec3> top = faces[0];
    if (reversed) std::reverse(top.begin(), top.end());
    EXPECT_EQ(shadowPoints(cap.verts), closed(top));
    // Facing the viewer at the origin or away, by the plane normal the cap vertices carry.
    const int facing = reversed ? 0 : 0x10;
    EXPECT_EQ(cap.descs, std::vector<std::string>{shadowDesc(GREY, facing, 0, 1)});
    // Its four edges make the sides.
    Group sides = groupAt(out, 9);
    EXPECT_EQ(sides.polys.polys.size(), 4u);
    EXPECT_EQ(sides.descs, std::vector<std::string>{shadowDesc(GREY, facing, 0, 1)});
  }
}

// The forward projection: a square in front of the near plane under a light along -z is kept
// whole and moved along the light's rays by t = (100 - 384) / -1 to the plane, in its own order;
// nothing lies behind the plane for the backward projection.
TEST_F(Geometry, SquareInFrontOfTheNearPlane) {
  SceneBuilder b;
  addLights(b, {{0, {0, 0, -1}}});
  std::vector<Vec3> corners = square(0, 0, 100, 10);
  std::reverse(corners.begin(), corners.end());  // facing -z, toward the light
  std::vector<double> values;
  addPolygon(values, corners, {0, 0, -1});
  b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}}});
  write(b);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  auto out = packetsOf();
  ASSERT_EQ(majors(out), "9 10 7 9 10 11 9 10 11 9 10 11 9 10 11");
  Group nearGroup = groupAt(out, 9);
  std::vector<Vec3> expected;
  for (const Vec3& c : closed(corners)) expected.push_back({c[0], c[1], 384});
  EXPECT_EQ(shadowPoints(nearGroup.verts), expected);
  // Clockwise seen from +z: its normal points to -z, toward the viewer behind the plane.
  EXPECT_EQ(nearGroup.descs, std::vector<std::string>{shadowDesc(GREY, 0, 0, 1)});
}

// A square standing across the near plane is cut there: the part before the plane, closed by
// repeating its first point, moved along the light (0, -1, -1) to the plane.
TEST_F(Geometry, SquareAcrossTheNearPlaneIsCut) {
  SceneBuilder b;
  addLights(b, {{0, {0, -1, -1}}});
  const std::vector<Vec3> corners = {{0, 0, 300}, {10, 0, 300}, {10, 0, 500}, {0, 0, 500}};  // normal -y
  std::vector<double> values;
  addPolygon(values, corners, {0, -1, 0});
  b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}}});
  write(b);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  auto out = packetsOf();
  ASSERT_EQ(majors(out), "9 10 7 9 10 11 9 10 11 9 10 11 9 10 11");
  // The cut keeps (0, 0, 300), (10, 0, 300), the crossings (10, 0, 384) and (0, 0, 384), and the
  // first point again; the points at z = 300 move by t = 84 along -(0, -1, -1).
  const std::vector<Vec3> expected = {{0, 84, 384}, {10, 84, 384}, {10, 0, 384}, {0, 0, 384}, {0, 84, 384}};
  EXPECT_EQ(shadowPoints(groupAt(out, 9).verts), expected);
}

// A ground reaching under the camera (near 8) across the near plane, lit from beyond it along
// (0, 0.3, 1): only its part beyond the plane bounds the volume's cut through the plane, so the
// near-plane polygon runs from the ground's own line y = -2 down to y = -2 - 0.3 * (60 - 8), not
// up to the -0.8 that the part between the eye and the plane would reach.
TEST_F(Geometry, GroundAcrossTheNearPlaneIsCutBeforeItsProjection) {
  SceneBuilder b;
  addLights(b, {{0, {0, 0.3f, 1}}});
  const std::vector<Vec3> corners = {{-30, -2, 4}, {-30, -2, 60}, {30, -2, 60}, {30, -2, 4}};  // facing +y
  std::vector<double> values;
  addPolygon(values, corners, {0, 1, 0});
  b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}}});
  write(b);
  ASSERT_EQ(umbragen({"-N", "8", "in.pac", "out.pac"}).exitCode, 0);
  auto out = packetsOf();
  ASSERT_EQ(majors(out), "9 10 7 9 10 11 9 10 11 9 10 11 9 10 11");
  const std::vector<Vec3> pts = shadowPoints(groupAt(out, 9).verts);
  const std::vector<Vec3> expected = {{-30, -2, 8}, {30, -2, 8}, {30, -17.6f, 8}, {-30, -17.6f, 8}, {-30, -2, 8}};
  ASSERT_EQ(pts.size(), expected.size());
  for (size_t i = 0; i < pts.size(); ++i)
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(pts[i][k], expected[i][k], 1e-4) << i << " " << k;
}

// A positional light between the near and far ends of a cap polygon: only the points nearer
// the viewer than the light project backward; where validity changes, the outline runs out to
// points found by bisection, beyond the world square in x and in y.
TEST_F(Geometry, PositionalLightBisection) {
  SceneBuilder b;
  addLights(b, {{1, {0, 0, 500}}});
  // In the plane x + y = 200, facing the light's side (-1, -1, 0).
  const std::vector<Vec3> corners = {{100, 100, 400}, {150, 50, 400}, {150, 50, 600}, {100, 100, 600}};
  const float r = static_cast<float>(std::sqrt(0.5));
  std::vector<double> values;
  addPolygon(values, corners, {-r, -r, 0});
  b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}}});
  write(b);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  auto out = packetsOf();
  ASSERT_EQ(majors(out).substr(0, 26), "9 10 7 9 10 11 9 10 11 9 1");
  std::vector<Vec3> pts = shadowPoints(groupAt(out, 9).verts);
  // The walk gives proj(P0), proj(P1), bisection(P1, P2), bisection(P0, P3), proj(P0), written
  // in reverse. A point p at z = 400 sees the light along (L - p) / |L - p| and moves to the
  // plane by (p - L) * 16 / 100.
  ASSERT_EQ(pts.size(), 5u);
  auto near = [](Vec3 a, Vec3 e) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[size_t(k)], e[size_t(k)], 1e-3) << k;
  };
  near(pts[0], {116, 116, 384});
  near(pts[3], {174, 58, 384});
  near(pts[4], {116, 116, 384});
  for (size_t i : {1u, 2u}) {
    EXPECT_GT(pts[i][0], 64000) << i;
    EXPECT_GT(pts[i][1], 64000) << i;
    EXPECT_EQ(pts[i][2], 384) << i;
  }
}

// A positional light at a polygon's centroid sees it edge-on (d = 0): no cap polygon, so the
// light's cap file stays empty and the output is the scene alone.
TEST_F(Geometry, LightAtTheCentroidMakesNoCap) {
  SceneBuilder b;
  addLights(b, {{1, {5, 5, 1000}}});
  std::vector<double> values;
  addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
  b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}}});
  write(b);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  EXPECT_EQ(majors(packetsOf()), "9 10 7 9 10 11");
}

// Facing the viewer or not is decided per polygon: two caps of one attribute, one in front of
// the viewer's eye (z = -1000, its normal toward the origin) and one beyond (z = 1000), give the
// attribute twice, the backfacing copy appended.
TEST_F(Geometry, OneAttributeFacingBothWays) {
  SceneBuilder b;
  addLights(b, {{0, {0, 0, 1}}});
  std::vector<double> values;
  addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
  addPolygon(values, square(0, 0, -1000, 10), {0, 0, 1});
  b.attrs({Shader{.color = {1, 2, 3, 40}}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}, {1, 0, 5, 5}}});
  write(b);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  Group cap = groupAt(packetsOf(), 6);
  EXPECT_EQ(cap.descs, (std::vector<std::string>{shadowDesc({1, 2, 3, 40}, 0, 0, 1), shadowDesc({1, 2, 3, 40}, 0x10, 0, 1)}));
  ASSERT_EQ(cap.polys.polys.size(), 2u);
  EXPECT_EQ(cap.polys.polys[0].attrIdx, 1);
  EXPECT_EQ(cap.polys.polys[1].attrIdx, 0);
}

// The shadow shaders: opaque shaders share the grey one, any other alpha keeps its own colour
// exactly, and a used attribute that is no shader takes the grey one too.
TEST_F(Geometry, GreyAndColouredShadowShaders) {
  SceneBuilder b;
  addLights(b, {{0, {0, 0, 1}}});
  std::vector<double> values;
  for (int i = 0; i < 4; ++i) addPolygon(values, square(20.0f * i, 0, 1000, 10), {0, 0, 1});
  b.attrs({Shader{.color = {10, 20, 30, 255}}, Shader{.color = {40, 50, 60, 255}},
           Shader{.shader = 3, .color = {70, 80, 90, 128}}, Table{.name = "wood"}})
      .verts({.values = values})
      .simple({.polys = {{0, 0, 5, 0}, {1, 1, 5, 5}, {2, 2, 5, 10}, {3, 3, 5, 15}}});
  write(b);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  Group cap = groupAt(packetsOf(), 6);
  EXPECT_EQ(cap.descs, (std::vector<std::string>{shadowDesc(GREY, 0x10, 0, 1), shadowDesc({70, 80, 90, 128}, 0x10, 0, 1)}));
  std::vector<int> attrs;
  for (const Poly& p : cap.polys.polys) attrs.push_back(p.attrIdx);
  EXPECT_EQ(attrs, (std::vector<int>{0, 0, 1, 0}));

  // With no opaque shader, a polygon of no shader still needs the grey one: it is drawn opaque.
  SceneBuilder noOpaque;
  addLights(noOpaque, {{0, {0, 0, 1}}});
  values.clear();
  for (int i = 0; i < 2; ++i) addPolygon(values, square(20.0f * i, 0, 1000, 10), {0, 0, 1});
  noOpaque.attrs({Shader{.shader = 3, .color = {70, 80, 90, 128}}, Table{.name = "wood"}})
      .verts({.values = values})
      .simple({.polys = {{0, 0, 5, 0}, {1, 1, 5, 5}}});
  write(noOpaque);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  cap = groupAt(packetsOf(), 6);
  EXPECT_EQ(cap.descs, (std::vector<std::string>{shadowDesc(GREY, 0x10, 0, 1), shadowDesc({70, 80, 90, 128}, 0x10, 0, 1)}));
  attrs.clear();
  for (const Poly& p : cap.polys.polys) attrs.push_back(p.attrIdx);
  EXPECT_EQ(attrs, (std::vector<int>{1, 0}));
}

// An indexed list: two triangles sharing an edge share their cap vertices, and the shared edge,
// run both ways, makes no side.
TEST_F(Geometry, IndexedTrianglesShareVerticesAndEdge) {
  SceneBuilder b;
  addLights(b, {{0, {0, 0, 1}}});
  std::vector<double> values;
  for (Vec3 c : square(0, 0, 1000, 10)) {
    auto v = vertex6(c, {0, 0, 1});
    values.insert(values.end(), v.begin(), v.end());
  }
  b.attrs({Shader{}}).verts({.values = values}).indexed({.polys = {{0, 0, 4, 0}, {1, 0, 4, 4}}, .vertNums = {0, 1, 2, 0, 0, 2, 3, 0}});
  write(b);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  auto out = packetsOf();
  ASSERT_EQ(majors(out), "9 10 7 9 10 12 9 10 12 9 10 11 9 10 11");
  Group cap = groupAt(out, 6);
  EXPECT_TRUE(cap.indexed);
  EXPECT_EQ(shadowPoints(cap.verts), square(0, 0, 1000, 10));
  EXPECT_EQ(cap.polys.vertNums, (std::vector<int>{0, 1, 2, 0, 0, 2, 3, 0}));
  Group sides = groupAt(out, 12);
  EXPECT_EQ(sides.polys.polys.size(), 4u);
}

}  // namespace
}  // namespace umbratest
