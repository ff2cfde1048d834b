// What becomes of the model's faces: node transforms and instances, joined vertices, polygons
// kept whole, faces left out with their warnings, and groups within the lists' counts.
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include "tests/tools/mesh2pac/MeshTest.h"

namespace meshtest {
namespace {

double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The polygon's normal from its outline (Newell's method), in the viewer's coordinates.
V3 outlineNormal(const Polygon& p) {
  V3 n{0, 0, 0};
  for (size_t k = 0; k < p.pos.size(); ++k) {
    const V3& a = p.pos[k];
    const V3& b = p.pos[(k + 1) % p.pos.size()];
    n[0] += (a[1] - b[1]) * (a[2] + b[2]);
    n[1] += (a[2] - b[2]) * (a[0] + b[0]);
    n[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  return n;
}

// Every polygon's outline turns counterclockwise about the normals of its corners.
void expectOutlinesFollowNormals(const SceneRead& s) {
  for (size_t i = 0; i < s.polys.size(); ++i) {
    V3 sum{0, 0, 0};
    for (const V3& n : s.polys[i].normal)
      for (size_t k = 0; k < 3; ++k) sum[k] += n[k];
    EXPECT_GT(dot(outlineNormal(s.polys[i]), sum), 0.0) << "polygon " << i;
  }
}

std::string base64(const std::string& bytes) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 2]);
    out += abc[v >> 18 & 63];
    out += abc[v >> 12 & 63];
    out += i + 1 < bytes.size() ? abc[v >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? abc[v & 63] : '=';
  }
  return out;
}

// A tetrahedron with a long leg along +x, its faces counterclockwise seen from outside.
const std::vector<V3> TET = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const std::vector<std::vector<int>> TET_FACES = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

// A glTF file of the tetrahedron as one mesh named by two nodes, moved to +3 along x and
// mirrored in x and moved to -3, and a node that holds an orange directional light turned to
// shine straight down.
std::string tetGltf() {
  std::string buf;
  auto put = [&](const void* p, size_t n) { buf.append(static_cast<const char*>(p), n); };
  for (const V3& v : TET)
    for (double c : v) {
      const float f = static_cast<float>(c);
      put(&f, 4);
    }
  for (const auto& f : TET_FACES)
    for (int c : f) {
      const uint32_t i = static_cast<uint32_t>(c);
      put(&i, 4);
    }
  std::ostringstream j;
  j << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1,2]}],)"
    << R"("nodes":[{"mesh":0,"translation":[3,0,0]},{"mesh":0,"scale":[-1,1,1],"translation":[-3,0,0]},)"
    << R"({"rotation":[-0.70710678,0,0,0.70710678],"extensions":{"KHR_lights_punctual":{"light":0}}}],)"
    << R"("extensionsUsed":["KHR_lights_punctual"],)"
    << R"("extensions":{"KHR_lights_punctual":{"lights":[{"type":"directional","color":[1,0.5,0.25]}]}},)"
    << R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
    << R"("buffers":[{"byteLength":)" << buf.size() << R"(,"uri":"data:application/octet-stream;base64,)"
    << base64(buf) << R"("}],)"
    << R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":48}],)"
    << R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[2,1,1]},)"
    << R"({"bufferView":1,"componentType":5125,"count":12,"type":"SCALAR"}]})";
  return j.str();
}

// Seen from +z at 10, looking at the origin: the viewer's coordinates are x, y, 10 - z.
const std::vector<std::string> FROM_FRONT = {"-e", "0", "0", "10", "-a", "0", "0", "0"};
V3 fromFront(V3 p) { return {p[0], p[1], 10 - p[2]}; }

TEST_F(Mesh2pac, NodeTransformsPlaceEachInstanceAndMirroredOnesKeepTheirOutlinesRight) {
  writeFile(file("tet.gltf"), tetGltf());
  std::vector<std::string> args = FROM_FRONT;
  args.insert(args.end(), {"tet.gltf", "tet.pac"});
  const RunResult r = mesh2pac(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const SceneRead s = readScene(file("tet.pac"));
  ASSERT_EQ(s.polys.size(), 8u);
  // The corners of each instance's faces are those of the tetrahedron, moved or mirrored.
  for (int inst = 0; inst < 2; ++inst) {
    std::set<std::array<double, 3>> want, got;
    for (const V3& v : TET) want.insert(fromFront(inst == 0 ? V3{v[0] + 3, v[1], v[2]} : V3{-v[0] - 3, v[1], v[2]}));
    for (size_t i = 4 * static_cast<size_t>(inst); i < 4 * static_cast<size_t>(inst) + 4; ++i) {
      EXPECT_EQ(s.polys[i].pos.size(), 3u);
      for (const V3& p : s.polys[i].pos) got.insert(p);
    }
    EXPECT_EQ(got, want) << "instance " << inst;
  }
  expectOutlinesFollowNormals(s);
  // The normals point out of each instance.
  for (size_t i = 0; i < s.polys.size(); ++i) {
    const double cx = i < 4 ? 3.5 : -3.5;
    for (size_t k = 0; k < 3; ++k) {
      const V3& p = s.polys[i].pos[k];
      EXPECT_GT(dot(s.polys[i].normal[k], V3{p[0] - cx, p[1] - 0.25, p[2] - 9.75}), 0.0) << "polygon " << i;
    }
  }
  // The light shines down: the way toward it is up, and its colour is its hue at full
  // brightness.
  ASSERT_EQ(s.lights.size(), 1u);
  EXPECT_FALSE(s.lights[0].positional);
  EXPECT_NEAR(s.lights[0].v[0], 0, 1e-6);
  EXPECT_NEAR(s.lights[0].v[1], 1, 1e-6);
  EXPECT_NEAR(s.lights[0].v[2], 0, 1e-6);
  EXPECT_EQ(s.lights[0].color, (std::array<int, 4>{255, 128, 64, 0}));
  EXPECT_EQ(s.lights[0].intensity, 1.0f);
}

struct LightCase {
  const char* name;
  std::vector<std::string> opts;
  std::vector<LightRead> want;
};
void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

const double R6 = 1 / std::sqrt(6.0), R3 = 1 / std::sqrt(3.0);
const LightCase LIGHTS[] = {
    // None at all: one white light from above, the left and the viewer's side.
    {"default", {}, {{false, {-R6, 2 * R6, -R6}, {255, 255, 255, 0}, 1}}},
    {"directional", {"-L", "dir", "1", "1", "1"}, {{false, {R3, R3, -R3}, {255, 255, 255, 0}, 1}}},
    {"positional", {"-L", "point", "1", "2", "3"}, {{true, {1, 2, 7}, {255, 255, 255, 0}, 1}}},
    {"both_in_order",
     {"-L", "point", "0", "5", "0", "-L", "dir", "0", "0", "-2"},
     {{true, {0, 5, 10}, {255, 255, 255, 0}, 1}, {false, {0, 0, 1}, {255, 255, 255, 0}, 1}}},
};

class Lights : public Mesh2pac, public ::testing::WithParamInterface<LightCase> {};

TEST_P(Lights, CommandLineLightsAreCarriedIntoTheViewersCoordinates) {
  const LightCase& c = GetParam();
  writeFile(file("tet.obj"), objText(TET, TET_FACES));
  std::vector<std::string> args = FROM_FRONT;
  args.insert(args.end(), c.opts.begin(), c.opts.end());
  args.insert(args.end(), {"tet.obj", "tet.pac"});
  const RunResult r = mesh2pac(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const SceneRead s = readScene(file("tet.pac"));
  ASSERT_EQ(s.lights.size(), c.want.size());
  for (size_t i = 0; i < c.want.size(); ++i) {
    EXPECT_EQ(s.lights[i].positional, c.want[i].positional) << i;
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(s.lights[i].v[k], c.want[i].v[k], 1e-6) << i;
    EXPECT_EQ(s.lights[i].color, c.want[i].color) << i;
    EXPECT_EQ(s.lights[i].intensity, c.want[i].intensity) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Model, Lights, ::testing::ValuesIn(LIGHTS), [](const auto& info) { return std::string(info.param.name); });

struct FaceCase {
  const char* name;
  std::string obj;
  std::vector<int> corners;  // of each polygon written, in order
  int vertices;              // in the vertex list
  std::string err;
};
void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }

const std::string SQUARE = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
const FaceCase FACES[] = {
    // A quadrilateral and a pentagon stay one polygon each.
    {"polygons_stay_whole", SQUARE + "v 2 0.5 0\nv 3 0 0\nv 3 1 0\nf 1 2 3 4\nf 2 6 7 5 3\n", {4, 5}, 7, ""},
    // Two triangles of their own corners, at the same places and without normals: the smooth
    // normals made for them are equal, and the two shared corners are one vertex each.
    {"equal_vertices_joined", SQUARE + "v 0 0 0\nv 1 1 0\nf 1 2 3\nf 5 6 4\n", {3, 3}, 4, ""},
    // The same two with normals of their own: corners whose normals differ stay apart.
    {"different_normals_kept_apart",
     SQUARE + "v 0 0 0\nv 1 1 0\nvn 0 0 1\nvn 0.6 0 0.8\nf 1//1 2//1 3//1\nf 5//2 6//2 4//2\n", {3, 3}, 6, ""},
    // A corner repeated next to itself is one corner; a face left with two is left out.
    {"repeated_corners",
     SQUARE + "f 1 2 2 3\nf 1 1 2\n", {3}, 3, "mesh2pac: 1 faces without area left out\n"},
    {"points_and_lines",
     SQUARE + "f 1 2 3 4\np 1\nl 1 2\nl 3 4\n", {4}, 4,
     "mesh2pac: 3 points and lines left out: only faces are converted\n"},
};

class Faces : public Mesh2pac, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(Faces, BecomePolygonsOfJoinedVertices) {
  const FaceCase& c = GetParam();
  writeFile(file("m.obj"), c.obj);
  const RunResult r = mesh2pac({"m.obj", "m.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, c.err);
  const SceneRead s = readScene(file("m.pac"));
  std::vector<int> corners;
  for (const Polygon& p : s.polys) corners.push_back(static_cast<int>(p.pos.size()));
  EXPECT_EQ(corners, c.corners);
  EXPECT_EQ(s.listVerts, std::vector<int>{c.vertices});
  expectOutlinesFollowNormals(s);
}

INSTANTIATE_TEST_SUITE_P(Model, Faces, ::testing::ValuesIn(FACES), [](const auto& info) { return std::string(info.param.name); });

// A grid of 200 x 200 squares has 40401 corners, more than a vertex list holds: it comes out in
// groups within every count of the lists, each square once and whole.
TEST_F(Mesh2pac, AModelBeyondTheListCountsComesOutInGroups) {
  const int n = 200;
  std::ostringstream o;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) o << "v " << j << " 0 " << -i << '\n';
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int a = i * (n + 1) + j + 1;
      o << "f " << a << ' ' << a + 1 << ' ' << a + n + 2 << ' ' << a + n + 1 << '\n';
    }
  writeFile(file("grid.obj"), o.str());
  // Seen from beside its front edge, looking along it: the viewer's x and z are the model's x
  // and 10 - z.
  const RunResult r = mesh2pac({"-e", "0", "5", "10", "-a", "0", "5", "0", "grid.obj", "grid.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const SceneRead s = readScene(file("grid.pac"));
  EXPECT_GE(s.groups, 2);
  ASSERT_EQ(s.polys.size(), static_cast<size_t>(n * n));
  // Each square's corners lie one apart, around a square of the grid, and no square twice.
  std::set<std::pair<long, long>> seen;
  for (const Polygon& p : s.polys) {
    ASSERT_EQ(p.pos.size(), 4u);
    double cx = 0, cz = 0;
    for (const V3& q : p.pos) cx += q[0] / 4, cz += q[2] / 4;
    for (const V3& q : p.pos) EXPECT_NEAR(std::fabs(q[0] - cx) + std::fabs(q[2] - cz), 1.0, 1e-4);
    seen.insert({std::lround(cx * 4), std::lround(cz * 4)});
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(n * n));
}

TEST_F(Mesh2pac, FacesBeyondTheCountsOrTheFloatsAreLeftOutWithAWarning) {
  // A face of 32767 corners (as many as the model library takes) is one more than a polygon
  // list's vertex numbers hold with the closing one.
  std::ostringstream o;
  o << SQUARE << "f 1 2 3 4\n";
  for (int k = 0; k < 32767; ++k) {
    const double a = 2 * M_PI * k / 32767;
    o << "v " << 5 + std::cos(a) << ' ' << std::sin(a) << " 0\n";
  }
  o << 'f';
  for (int k = 0; k < 32767; ++k) o << ' ' << 5 + k;
  o << '\n';
  writeFile(file("big.obj"), o.str());
  RunResult r = mesh2pac({"big.obj", "big.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "mesh2pac: 1 faces of more than 32766 corners left out\n");
  EXPECT_EQ(readScene(file("big.pac")).polys.size(), 1u);

  // A corner that the view carries beyond the largest float.
  writeFile(file("far.obj"), SQUARE + "v 3e38 0 -3e38\nf 1 2 3 4\nf 1 2 5\n");
  r = mesh2pac({"-e", "10", "0", "10", "-a", "0", "0", "0", "far.obj", "far.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "mesh2pac: 1 faces with a corner that is not a finite number left out\n");
  EXPECT_EQ(readScene(file("far.pac")).polys.size(), 1u);
}

}  // namespace
}  // namespace meshtest
