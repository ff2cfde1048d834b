// pac2mesh: a scene as a model file, and the round trip of a model through mesh2pac and back,
// which keeps every face and every corner's position. The model files written are read here by
// parsers of the test's own (OBJ text, binary PLY).
#include <cmath>
#include <cstring>
#include <sstream>

#include "tests/support/PacketFixture.h"
#include "tests/support/SceneBuilder.h"
#include "tests/tools/mesh2pac/MeshTest.h"

namespace meshtest {
namespace {

using Face = std::vector<V3>;

std::vector<Face> readObj(const std::string& text) {
  std::vector<V3> verts;
  std::vector<Face> faces;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string kind;
    l >> kind;
    if (kind == "v") {
      // The text's numbers as the floats they were written from.
      double x, y, z;
      l >> x >> y >> z;
      verts.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    } else if (kind == "f") {
      Face f;
      std::string corner;
      while (l >> corner) {
        const size_t k = std::stoul(corner.substr(0, corner.find('/')));
        EXPECT_GE(k, 1u);
        EXPECT_LE(k, verts.size());
        if (k >= 1 && k <= verts.size()) f.push_back(verts[k - 1]);
      }
      faces.push_back(f);
    }
  }
  return faces;
}

// A binary little-endian PLY of float vertex properties (x, y, z first) and faces of a uchar
// count and int indices.
std::vector<Face> readPly(const std::string& bytes) {
  const size_t end = bytes.find("end_header\n");
  if (end == std::string::npos) {
    ADD_FAILURE() << "no PLY header";
    return {};
  }
  std::istringstream h(bytes.substr(0, end));
  std::string line;
  size_t nv = 0, nf = 0, props = 0;
  bool inVertex = false;
  while (std::getline(h, line)) {
    std::istringstream l(line);
    std::string w, kind;
    l >> w;
    if (w == "format") {
      EXPECT_EQ(line, "format binary_little_endian 1.0");
    }
    if (w == "element") {
      size_t n;
      l >> kind >> n;
      inVertex = kind == "vertex";
      (inVertex ? nv : nf) = n;
    }
    if (w == "property" && inVertex) {
      l >> kind;
      EXPECT_EQ(kind, "float");
      ++props;
    }
    if (w == "property" && !inVertex) {
      EXPECT_EQ(line, "property list uchar int vertex_index");
    }
  }
  size_t at = end + 11;
  auto f32 = [&]() {
    float f = 0;
    if (at + 4 <= bytes.size()) memcpy(&f, bytes.data() + at, 4);
    at += 4;
    return static_cast<double>(f);
  };
  std::vector<V3> verts;
  for (size_t i = 0; i < nv; ++i) {
    V3 v{f32(), f32(), f32()};
    for (size_t p = 3; p < props; ++p) f32();
    verts.push_back(v);
  }
  std::vector<Face> faces;
  for (size_t i = 0; i < nf && at < bytes.size(); ++i) {
    const size_t n = static_cast<uint8_t>(bytes[at++]);
    Face f;
    for (size_t k = 0; k < n; ++k) {
      int32_t idx = -1;
      if (at + 4 <= bytes.size()) memcpy(&idx, bytes.data() + at, 4);
      at += 4;
      if (idx < 0 || static_cast<size_t>(idx) >= verts.size()) {
        ADD_FAILURE() << "vertex index " << idx;
        continue;
      }
      f.push_back(verts[static_cast<size_t>(idx)]);
    }
    faces.push_back(f);
  }
  EXPECT_EQ(at, bytes.size()) << "the PLY's data";
  return faces;
}

// Whether two faces have the same corners in the same cyclic order.
bool sameFace(const Face& a, const Face& b, double tolerance) {
  if (a.size() != b.size()) return false;
  for (size_t start = 0; start < a.size(); ++start) {
    bool all = true;
    for (size_t k = 0; k < a.size() && all; ++k)
      for (size_t j = 0; j < 3; ++j) all = all && std::fabs(a[k][j] - b[(start + k) % b.size()][j]) <= tolerance;
    if (all) return true;
  }
  return false;
}

void expectSameFaces(const std::vector<Face>& got, const std::vector<Face>& want, double tolerance) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(sameFace(got[i], want[i], tolerance)) << "face " << i;
}

// Faces of 3 to 6 corners in front of an eye at the origin looking along -z, with coordinates
// that no decimal text holds exactly.
const std::vector<V3> MODEL_VERTS = {{-1.1, -0.3, -6.7}, {1.3, -0.2, -6.1}, {1.7, 1.9, -7.3}, {-0.9, 2.1, -7.9},
                                     {0.1, 3.3, -8.2},   {2.9, 0.4, -5.3},  {3.1, -1.7, -9.1}, {-2.3, -2.2, -4.4}};
const std::vector<std::vector<int>> MODEL_FACES = {{0, 1, 2, 3}, {3, 2, 4}, {1, 5, 6}, {0, 7, 6, 1}, {2, 1, 5, 4, 3, 0}};

std::vector<Face> modelFaces() {
  std::vector<Face> faces;
  for (const auto& f : MODEL_FACES) {
    Face face;
    for (int c : f) {
      const V3& v = MODEL_VERTS[static_cast<size_t>(c)];
      face.push_back({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
    }
    faces.push_back(face);
  }
  return faces;
}

class Pac2mesh : public Mesh2pac {
 protected:
  RunResult pac2mesh(const std::vector<std::string>& args) const { return run("pac2mesh", args); }
};

TEST_F(Pac2mesh, ARoundTripKeepsEveryFaceAndCornerPosition) {
  writeFile(file("m.obj"), objText(MODEL_VERTS, MODEL_FACES));
  // Seen from the origin along -z: the viewer's coordinates are x, y, -z, exactly.
  RunResult r = mesh2pac({"-e", "0", "0", "0", "-a", "0", "0", "-1", "m.obj", "m.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* out : {"back.obj", "back.ply"}) {
    r = pac2mesh({"m.pac", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string bytes = readFile(file(out));
    // Binary PLY keeps every float; OBJ text holds 9 digits of each, as many as a float needs.
    expectSameFaces(std::string(out).ends_with(".ply") ? readPly(bytes) : readObj(bytes), modelFaces(), 0);
  }
}

TEST_F(Pac2mesh, WritesTheSceneAsTheViewerSeesItRightHanded) {
  writeFile(file("m.obj"), objText(MODEL_VERTS, MODEL_FACES));
  RunResult r = mesh2pac({"-g", "m.obj", "m.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = pac2mesh({"m.pac", "-f", "ply", "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Each polygon with z turned round, and its corners in the other order.
  std::vector<Face> want;
  for (const Polygon& p : readScene(file("m.pac")).polys) {
    Face f;
    for (size_t k = p.pos.size(); k-- > 0;) f.push_back({p.pos[k][0], p.pos[k][1], -p.pos[k][2]});
    want.push_back(f);
  }
  expectSameFaces(readPly(r.out), want, 0);
}

// The shadow polygons of each light in a model of their own, as many as umbragen wrote, apart
// from the scene's own.
TEST_F(Pac2mesh, WithShadowsOnlyWritesUmbragensPolygons) {
  writeFile(file("m.obj"), objBox({0, 1, -8}, 1, 0));
  RunResult r = mesh2pac({"-e", "0", "3", "0", "-a", "0", "1", "-8", "-L", "dir", "0.3", "1", "0.2", "-L", "point",
                          "-3", "5", "-6", "-g", "m.obj", "m.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = run("umbragen", {"m.pac", "s.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  size_t shadowPolys = 0;
  std::vector<std::string> descs;
  for (const ReadPacket& p : readPacketFile(file("s.pac"))) {
    if (p.major == 9) descs = scenefix::readDescs(p.payload);
    if (p.major != 11 && p.major != 12) continue;
    for (const scenefix::Poly& q : scenefix::readPolys(p.payload, p.major == 12).polys)
      if (q.attrIdx >= 0 && static_cast<size_t>(q.attrIdx) < descs.size() && descs[static_cast<size_t>(q.attrIdx)][10] == 6)
        ++shadowPolys;
  }
  ASSERT_GT(shadowPolys, 0u);
  r = pac2mesh({"-s", "s.pac", "vol.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string obj = readFile(file("vol.obj"));
  EXPECT_EQ(readObj(obj).size(), shadowPolys);
  for (const char* name : {"g shadow of light 0, facing the viewer", "g shadow of light 1, facing the viewer"})
    EXPECT_NE(obj.find(name), std::string::npos) << name;
  r = pac2mesh({"s.pac", "scene.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readObj(readFile(file("scene.obj"))).size(), 7u) << "the box's faces and the ground";
}

struct P2mRefusal {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string err;
};
void PrintTo(const P2mRefusal& c, std::ostream* os) { *os << c.name; }

const std::string P2M_USAGE = "Usage:   pac2mesh [-s] [-f obj|ply|stl|glb] inPacFile outModelFile\n";
const P2mRefusal P2M_REFUSALS[] = {
    {"no_format_in_the_name", {"m.pac", "m.gltf"}, 90,
     "pac2mesh: the name 'm.gltf' ends in no model format (.obj, .ply, .stl, .glb): give one with -f\n" + P2M_USAGE},
    {"unknown_format", {"-f", "fbx", "m.pac", "m.obj"}, 90, "pac2mesh: 'fbx' is no model format: obj, ply, stl or glb\n" + P2M_USAGE},
    {"no_shadow_polygons", {"-s", "m.pac", "m.obj"}, 91, "pac2mesh: the scene 'm.pac' has no shadow polygons\n"},
    {"no_polygons", {"cam.pac", "m.obj"}, 91, "pac2mesh: the scene 'cam.pac' has no ordinary polygons\n"},
    {"output_is_the_input", {"-f", "obj", "m.pac", "m.pac"}, 11, "pac2mesh: input and output are the same file 'm.pac' 'm.pac'\n"},
    // As pac2pic and pacdump refuse it: once, with the lookup's message.
    {"attributes_that_cannot_be_found", {"facets.pac", "m.obj"}, 52, "getDescByIndex: bad facetArray link\n"},
};

class P2mRefusals : public Pac2mesh, public ::testing::WithParamInterface<P2mRefusal> {};

TEST_P(P2mRefusals, EndWithTheirMessageAndNoOutput) {
  const P2mRefusal& c = GetParam();
  writeFile(file("m.obj"), objBox({0, 0, -8}, 1, 0));
  ASSERT_EQ(mesh2pac({"m.obj", "m.pac"}).exitCode, 0);
  writeFile(file("m.obj"), "an old output");
  scenefix::SceneBuilder b;
  b.camera({});
  b.write(file("cam.pac"));
  // Polygons of a facet entry, with no facet array.
  scenefix::SceneBuilder facets;
  std::vector<double> values;
  for (scenefix::Vec3 p : {scenefix::Vec3{0, 0, 8}, scenefix::Vec3{1, 0, 8}, scenefix::Vec3{0, 1, 8}}) {
    const auto v = scenefix::vertex6(p, {0, 0, -1});
    values.insert(values.end(), v.begin(), v.end());
  }
  facets.attrs({scenefix::Shader{}}).verts({.values = values}).simple({.polys = {{0, -2, 3, 0}, {1, -2, 3, 0}}});
  facets.write(file("facets.pac"));
  const std::string scene = readFile(file("m.pac"));
  const RunResult r = pac2mesh(c.args);
  EXPECT_EQ(r.exitCode, c.code);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(readFile(file("m.obj")), "an old output");
  EXPECT_EQ(readFile(file("m.pac")), scene);
  EXPECT_FALSE(fileExists(file("m.gltf")));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, P2mRefusals, ::testing::ValuesIn(P2M_REFUSALS), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace meshtest
