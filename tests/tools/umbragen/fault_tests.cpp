// Inputs on which a plain reading of the shadow generator's steps goes wrong: attribute indices
// outside the list, vertex lists not in float form or too narrow, polygons that share vertex
// runs, light numbers that wrap, NaN coordinates, batches that fill up inside an edge, near-plane
// polygons larger than a batch, outlines with many changes of validity, and bisections that
// find no valid midpoint. Each has a defined result.
#include <cmath>
#include <limits>

#include "tests/tools/umbragen/UmbragenTest.h"

namespace umbratest {
namespace {

class Faults : public Umbragen {
 protected:
  // A light list with one directional light along +z.
  static SceneBuilder lit() {
    SceneBuilder b;
    addLights(b, {{0, {0, 0, 1}}});
    return b;
  }
  // The polygon counts of the groups from packet at on.
  static std::vector<size_t> polyCounts(const std::vector<ReadPacket>& out, size_t at) {
    std::vector<size_t> n;
    for (; at + 3 <= out.size(); at += 3) n.push_back(groupAt(out, at).polys.polys.size());
    return n;
  }
};

// A polygon's attribute index must name an entry of its attribute list or a facet entry: none
// (-1) and one past the end are refused before anything of the list is written.
TEST_F(Faults, AttributeIndexOutsideTheList) {
  for (int bad : {-1, 1, 32767}) {
    SceneBuilder b = lit();
    std::vector<double> values;
    addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
    b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, bad, 5, 0}}});
    write(b);
    RunResult r = umbragen({"in.pac", "out.pac"});
    EXPECT_EQ(r.exitCode, 35) << bad;
    EXPECT_EQ(r.err, "shdcappl: polygon 0 has attribute index " + std::to_string(bad) +
                         ", not one of the 1 attributes of its list\n")
        << bad;
  }
}

// Vertex lists in 16.16 fixed point or 16-bit integers are read as the floats they stand for:
// the shadows are those of the float scene, and the scene is copied in its own form. Lists of
// more than six values a vertex are read too. A light list of fewer than six is refused.
TEST_F(Faults, VertexListForms) {
  std::vector<double> values;
  addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
  auto sceneWith = [&](Verts v) {
    SceneBuilder b = lit();
    b.attrs({Shader{}}).verts(v).simple({.polys = {{0, 0, 5, 0}}});
    return b;
  };
  write(sceneWith({.values = values}));
  ASSERT_EQ(umbragen({"in.pac", "float.pac"}).exitCode, 0);
  const auto want = packetsOf("float.pac");
  ASSERT_EQ(want.size(), 15u);

  std::vector<double> seven;
  for (size_t i = 0; i < values.size(); i += 6) {
    seven.insert(seven.end(), values.begin() + long(i), values.begin() + long(i) + 6);
    seven.push_back(99);
  }
  for (const Verts& v : {Verts{.form = 1, .values = values}, Verts{.form = 3, .values = values},
                         Verts{.numVars = 7, .values = seven}}) {
    SceneBuilder b = sceneWith(v);
    write(b);
    RunResult r = umbragen({"in.pac", "out.pac"});
    ASSERT_EQ(r.exitCode, 0) << v.form << r.err;
    auto out = packetsOf();
    ASSERT_EQ(out.size(), want.size()) << v.form;
    EXPECT_EQ(out[4], (ReadPacket{10, 0, 0, b.packets()[4].payload})) << v.form;
    for (size_t i = 6; i < out.size(); ++i) EXPECT_EQ(out[i], want[i]) << v.form << " packet " << i;
  }

  SceneBuilder b;
  b.attrs({LightAttr{}}).verts({.numVars = 4, .values = {0, 0, 1, 1}}).lights({.lights = {{}}});
  b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}}});
  write(b);
  RunResult r = umbragen({"in.pac", "out.pac"});
  EXPECT_EQ(r.exitCode, 35);
  EXPECT_EQ(r.err, "getLights: vertex list of 4 values a vertex, fewer than 6\n");
}

// Polygons that take the same run of vertices, or of vertex numbers, are copied into the cap
// list each with its own vertices (numbers): the cap list needs more than the input list has.
TEST_F(Faults, PolygonsSharingVertexRuns) {
  std::vector<double> values;
  addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
  {
    SceneBuilder b = lit();
    b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}, {1, 0, 5, 0}, {2, 0, 5, 0}}});
    write(b);
    ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
    Group cap = groupAt(packetsOf(), 6);
    std::vector<Vec3> three;
    for (int i = 0; i < 3; ++i) for (const Vec3& p : closed(square(0, 0, 1000, 10))) three.push_back(p);
    EXPECT_EQ(shadowPoints(cap.verts), three);
    EXPECT_EQ(cap.polys.polys[2].firstVert, 10);
  }
  {
    SceneBuilder b = lit();
    b.attrs({Shader{}}).verts({.values = values}).indexed({.polys = {{0, 0, 5, 0}, {1, 0, 5, 0}, {2, 0, 5, 0}}, .vertNums = {0, 1, 2, 3, 4}});
    write(b);
    ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
    Group cap = groupAt(packetsOf(), 6);
    EXPECT_EQ(cap.verts.numVerts, 5);
    EXPECT_EQ(cap.polys.vertNums, (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
  }
}

// Beyond what one list's 16-bit counts hold (32767 cap vertices), the cap polygons go to the cap
// file in several lists, each a cap list of its own.
TEST_F(Faults, CapPolygonsBeyondOneList) {
  std::vector<double> values;
  addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
  Polys polys;
  for (int i = 0; i < 6600; ++i) polys.polys.push_back({i, 0, 5, 0});
  SceneBuilder b = lit();
  b.attrs({Shader{}}).verts({.values = values}).simple(polys);
  write(b);
  ASSERT_EQ(umbragen({"-S", "in.pac", "out.pac"}).exitCode, 0);
  auto out = packetsOf();
  ASSERT_GE(out.size(), 6u);
  Group first = groupAt(out, 0), second = groupAt(out, 3);
  EXPECT_EQ(first.polys.polys.size(), 6553u);  // 6553 x 5 = 32765 vertices
  EXPECT_EQ(second.polys.polys.size(), 47u);
  EXPECT_EQ(second.polys.polys[0].polyNum, 6553);
  EXPECT_EQ(second.polys.polys[0].firstVert, 0);
}

// A polygon with a NaN coordinate has no plane normal to test: it is never a cap polygon; the
// others of its list are.
TEST_F(Faults, NaNCoordinate) {
  std::vector<double> values;
  addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
  addPolygon(values, square(20, 0, 1000, 10), {0, 0, 1});
  values[6 * 7 + 1] = std::numeric_limits<double>::quiet_NaN();  // y of the second square's 3rd vertex
  SceneBuilder b = lit();
  b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}, {1, 0, 5, 5}}});
  write(b);
  ASSERT_EQ(umbragen({"in.pac", "out.pac"}).exitCode, 0);
  Group cap = groupAt(packetsOf(), 6);
  ASSERT_EQ(cap.polys.polys.size(), 1u);
  EXPECT_EQ(cap.polys.polys[0].polyNum, 0);
}

// Side batches: 600 silhouette edges make batches of 397 (written once fewer than 20 vertices are
// left) and 203; an edge used five times when 1980 vertices are taken fills the batch to 2000
// inside the edge, and the batch is written before the fifth.
TEST_F(Faults, SideBatches) {
  struct Case {
    int squares;
    int stackedTriangles;
    std::vector<size_t> batches;
  };
  for (const Case& c : {Case{150, 0, {397, 203}}, Case{99, 5, {400, 11}}}) {
    std::vector<double> values;
    Polys polys;
    for (int i = 0; i < c.squares; ++i) {
      polys.polys.push_back({i, 0, 5, int(values.size() / 6)});
      addPolygon(values, square(20.0f * i, 0, 1000, 10), {0, 0, 1});
    }
    const int first = int(values.size() / 6);
    addPolygon(values, {{0, 100, 1000}, {10, 100, 1000}, {0, 110, 1000}}, {0, 0, 1});
    for (int k = 0; k < c.stackedTriangles; ++k) polys.polys.push_back({c.squares + k, 0, 4, first});
    SceneBuilder b = lit();
    b.attrs({Shader{}}).verts({.values = values}).simple(polys);
    write(b);
    ASSERT_EQ(umbragen({"-S", "in.pac", "out.pac"}).exitCode, 0);
    auto out = packetsOf();
    // The cap list, its near-plane list, then the sides.
    EXPECT_EQ(polyCounts(out, 6), c.batches) << c.squares;
    Group second = groupAt(out, 9);
    EXPECT_EQ(second.polys.polys.front().polyNum, 0);
  }
}

// Near-plane batches: 2100 cap triangles, all projected backward, give lists of 499, 499, 499,
// 499 and 104 (a batch is written once 4 more vertices would reach 2000), numbered 0 to 2099
// across them. A polygon of 2500 points has a list of its own.
TEST_F(Faults, NearPlaneBatches) {
  {
    std::vector<double> values;
    Polys polys;
    for (int i = 0; i < 2100; ++i) {
      polys.polys.push_back({i, 0, 4, 4 * i});
      addPolygon(values, {{20.0f * i, 0, 1000}, {20.0f * i + 10, 0, 1000}, {20.0f * i, 10, 1000}}, {0, 0, 1});
    }
    SceneBuilder b = lit();
    b.attrs({Shader{}}).verts({.values = values}).simple(polys);
    write(b);
    ASSERT_EQ(umbragen({"-S", "in.pac", "out.pac"}).exitCode, 0);
    auto out = packetsOf();
    ASSERT_EQ(polyCounts(out, 3).size(), 5u + 16u);  // near-plane lists, then 6300 sides in 16 lists
    EXPECT_EQ(polyCounts({out.begin(), out.begin() + 18}, 3), (std::vector<size_t>{499, 499, 499, 499, 104}));
    EXPECT_EQ(groupAt(out, 12).polys.polys.front().polyNum, 1497);
    EXPECT_EQ(groupAt(out, 15).polys.polys.back().polyNum, 2099);
  }
  {
    std::vector<double> values;
    addPolygon(values, square(0, 0, 1000, 10), {0, 0, 1});
    std::vector<Vec3> ring;
    for (int k = 0; k < 2499; ++k) {
      double a = 2 * M_PI * k / 2499;
      ring.push_back({float(100 * std::cos(a)), float(100 * std::sin(a)), 1000});
    }
    addPolygon(values, ring, {0, 0, 1});
    SceneBuilder b = lit();
    b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 5, 0}, {1, 0, 2500, 5}}});
    write(b);
    ASSERT_EQ(umbragen({"-S", "in.pac", "out.pac"}).exitCode, 0);
    auto out = packetsOf();
    ASSERT_GE(out.size(), 9u);
    Group small = groupAt(out, 3), big = groupAt(out, 6);
    EXPECT_EQ(small.polys.polys.size(), 1u);
    ASSERT_EQ(big.polys.polys.size(), 1u);
    EXPECT_EQ(big.polys.polys[0].numVerts, 2500);
    EXPECT_EQ(big.polys.polys[0].polyNum, 1);
    EXPECT_EQ(big.verts.numVerts, 2500);
  }
}

// An outline whose validity changes at every tooth of a sawtooth standing across the near
// plane (384): low corners at z = 200, high ones at 500, in the plane y = 0. With the positional
// light at z = 300, on the eye's side of the plane, only the forward projection makes a polygon:
// the cut before the plane keeps each low corner and two crossings a tooth, the crossings are
// valid and the corners not, and a tooth gives four points: a bisection point, the two
// crossings' projections, another bisection point. With the light at z = 450, beyond the plane,
// only the backward one does: the cut beyond the plane keeps each high corner and two crossings,
// the crossings are valid and the corners not, four points a tooth again. Either outline is
// closed by its first point.
TEST_F(Faults, SawtoothOutline) {
  const int teeth = 40;
  std::vector<Vec3> corners;
  for (int t = 0; t < teeth; ++t) {
    corners.push_back({20.0f * t, 0, 200});
    corners.push_back({20.0f * t + 10, 0, 500});
  }
  corners.push_back({20.0f * teeth, 0, 200});
  // Facing -y, where the light stands.
  std::reverse(corners.begin(), corners.end());
  std::vector<double> values;
  addPolygon(values, corners, {0, -1, 0});
  for (float lightZ : {300.0f, 450.0f}) {
    SCOPED_TRACE(lightZ);
    SceneBuilder b;
    addLights(b, {{1, {400, -100, lightZ}}});
    b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, int(corners.size()) + 1, 0}}});
    write(b);
    ASSERT_EQ(umbragen({"-S", "in.pac", "out.pac"}).exitCode, 0);
    auto out = packetsOf();
    ASSERT_GE(out.size(), 6u);
    Group nearGroup = groupAt(out, 3);
    ASSERT_EQ(nearGroup.polys.polys.size(), 1u);
    EXPECT_EQ(nearGroup.polys.polys[0].numVerts, 4 * teeth + 1);
    for (const Vec3& p : shadowPoints(nearGroup.verts)) EXPECT_EQ(p[2], 384);
  }
}

// A bisection whose 64 midpoints are all invalid (the valid end lies just below the light, the
// invalid one far above): the valid end's own projection stands for the point where validity
// changes.
TEST_F(Faults, BisectionWithoutAValidMidpoint) {
  const Vec3 v0{1, 0, 499.99f}, v2{1, 1, 1e18f}, v1{0, 1, 499.99f};
  const float r = static_cast<float>(std::sqrt(0.5));
  std::vector<double> values;
  addPolygon(values, {v0, v2, v1}, {-r, -r, 0});
  SceneBuilder b;
  addLights(b, {{1, {0, 0, 500}}});
  b.attrs({Shader{}}).verts({.values = values}).simple({.polys = {{0, 0, 4, 0}}});
  write(b);
  ASSERT_EQ(umbragen({"-S", "in.pac", "out.pac"}).exitCode, 0);
  auto out = packetsOf();
  ASSERT_GE(out.size(), 6u);
  std::vector<Vec3> pts = shadowPoints(groupAt(out, 3).verts);
  // Written in reverse: proj(v0), proj(v1), bisection(v1, v2), bisection(v0, v2), proj(v0).
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_EQ(pts[2], pts[1]);
  EXPECT_EQ(pts[3], pts[0]);
  EXPECT_EQ(pts[4], pts[0]);
  // v0 sees the light along (-1, 0, 500 - z) and reaches the plane 384 at x = 1 + (z - 384) / (500 - z).
  const double z = double(v0[2]);
  EXPECT_NEAR(pts[0][0], 1 + (z - 384) / (500 - z), 0.05);
  EXPECT_EQ(pts[0][1], 0);
}

}  // namespace
}  // namespace umbratest
