// Shadows of real models from the corpus, each converted with its ground square: after
// umbragen and pac2pic, the shadow state of every ground pixel against a ray cast from the
// pixel's ground point toward the light, past the model's triangles. For closed models the two
// agree everywhere but within a pixel of a shadow edge (or of the ground's outline). Open ones
// (with edges that only one face has) can only lose shadow: where a ray toward the light meets
// only faces turned away from it (a box without a lid, a face turned away from the light), the
// ground is lit. Their numbers are printed for the README's account of open meshes.
//
// Each light of the scene is checked alone: the scene's light list is cut down to it, and its
// shadow state at a pixel is whether the pixel lost light against the same scene rendered
// without umbragen's polygons.
#include <cmath>

#include "tests/support/PacketFixture.h"
#include "tests/tools/mesh2pac/MeshTest.h"

namespace meshtest {
namespace {

using raycast::Bvh;
using raycast::Tri;

enum Mesh {
  CLOSED,  // every edge shared by two faces: no difference away from the edges
  OPEN,    // some edges not: differences counted
  LEAKS    // differences there must be, all of them lit ground
};

struct ShadowModel {
  const char* path;               // in the corpus, or a model written as OBJ text
  std::vector<std::string> opts;  // mesh2pac's view and lights
  Mesh mesh;
  std::string obj{};
};
void PrintTo(const ShadowModel& m, std::ostream* os) { *os << m.path; }

// A box without its lid; and a square whose normal points down, away from the light, over a
// small box that holds the ground down.
const std::string LIDLESS_BOX = "v 0 0 0\nv 2 0 0\nv 2 0 2\nv 0 0 2\nv 0 2 0\nv 2 2 0\nv 2 2 2\nv 0 2 2\n"
                                "f 1 2 3 4\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 4 8 5 1\n";
const std::string TURNED_AWAY = objBox({-2, 0.1, -2}, 0.1, 0) + "v 0 1 0\nv 2 1 0\nv 2 1 2\nv 0 1 2\nf 9 10 11 12\n";

const std::vector<std::string> KEY_LIGHT = {"-L", "dir", "-1", "1.5", "0.5"};
const ShadowModel SHADOW_MODELS[] = {
    {"Collada/duck.dae", KEY_LIGHT, CLOSED},
    {"BLEND/HUMAN.blend", {"-u", "0", "0", "1", "-L", "dir", "-1", "0.5", "1.5"}, CLOSED},
    {"BLEND/TorusLightsCams_250_compressed.blend", {"-u", "0", "0", "1"}, CLOSED},
    {"LWO/LXOB_Modo/CrazyEngine.lxo", KEY_LIGHT, CLOSED},
    {"FBX/cubes_with_mirroring_and_pivot.fbx", KEY_LIGHT, CLOSED},
    {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", {"-L", "point", "-1", "2", "1"}, CLOSED},
    {"3DS/fels.3ds", KEY_LIGHT, CLOSED},
    {"PLY/Wuson.ply", {"-u", "0", "0", "1"}, OPEN},
    {"STL/Spider_binary.stl", {"-u", "0", "0", "1"}, OPEN},
    {"STL/sphereWithHole.stl", {"-u", "0", "0", "1", "-L", "dir", "1", "-1", "1.5"}, OPEN},
    {"glTF/CesiumMilkTruck/CesiumMilkTruck.gltf", KEY_LIGHT, OPEN},
    {"lidless_box", {"-L", "dir", "0.4", "1", "0.3"}, LEAKS, LIDLESS_BOX},
    {"square_turned_away_from_the_light", {"-L", "dir", "0.4", "1", "0.3"}, LEAKS, TURNED_AWAY},
};

void fan(const Polygon& p, std::vector<Tri>& out) {
  for (size_t k = 1; k + 1 < p.pos.size(); ++k) out.push_back({p.pos[0], p.pos[k], p.pos[k + 1]});
}

// The scene file with its light list cut down to light l.
void keepLight(const std::string& in, const std::string& out, size_t l) {
  std::vector<FixturePacket> packets;
  for (const ReadPacket& p : readPacketFile(in)) {
    std::string payload = p.payload;
    if (p.major == 7) {
      payload = payload.substr(0, 58) + payload.substr(58 + 12 * l, 12);
      payload[20] = 1;
      payload[21] = 0;
    }
    packets.push_back(packet(p.major, p.minor, p.value, payload));
  }
  writePacketFile(out, packets);
}

class Shadows : public Mesh2pac, public ::testing::WithParamInterface<ShadowModel> {
 protected:
  std::vector<FixPixel> render(const std::string& scene, const std::string& pic) const {
    const RunResult r = run("pac2pic", {"-r", "320", "240", scene, pic});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return readImage(pic).pixels;
  }
};

TEST_P(Shadows, GroundPixelsAgreeWithARayCastTowardEachLight) {
  const ShadowModel& m = GetParam();
  std::string modelFile = "m.obj";
  if (m.obj.empty()) {
    if (corpusDir().empty()) GTEST_SKIP() << "the model corpus is not installed (" << KORV_MODEL_CORPUS << ")";
    modelFile = corpusDir() + "/" + m.path;
  } else {
    writeFile(file(modelFile), m.obj);
  }
  std::vector<std::string> args = m.opts;
  args.insert(args.end(), {"-g", modelFile, "in.pac"});
  const RunResult r = mesh2pac(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const SceneRead s = readScene(file("in.pac"));
  const int groundAttr = static_cast<int>(s.shaders.size()) - 1;
  std::vector<Tri> model, all;
  V3 up{0, 0, 0};
  for (const Polygon& p : s.polys) {
    fan(p, all);
    if (p.attr == groundAttr)
      up = p.normal[0];
    else
      fan(p, model);
  }
  const size_t groundFirst = model.size();  // the ground's triangles come last in all
  ASSERT_LT(groundFirst, all.size()) << "a ground";
  const Bvh modelBvh(model), allBvh(all);
  const raycast::View view{320, 240, 60};
  const int w = view.xRes, h = view.yRes;

  // The ground point each pixel sees, or none.
  std::vector<V3> ground(static_cast<size_t>(w * h));
  std::vector<bool> isGround(static_cast<size_t>(w * h), false);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const V3 d = view.rayOf(col, row);
      int which = -1;
      const auto t = allBvh.nearest({0, 0, 0}, d, &which);
      if (!t || *t * d[2] < s.near || static_cast<size_t>(which) < groundFirst) continue;
      const size_t i = static_cast<size_t>(row * w + col);
      ground[i] = {d[0] * *t, d[1] * *t, d[2] * *t};
      isGround[i] = true;
    }

  for (size_t l = 0; l < s.lights.size(); ++l) {
    const LightRead& light = s.lights[l];
    keepLight(file("in.pac"), file("one.pac"), l);
    const RunResult u = run("umbragen", {"one.pac", "shadowed.pac"});
    ASSERT_EQ(u.exitCode, 0) << u.err;
    const auto plain = render("one.pac", "plain.pic"), shadowed = render("shadowed.pac", "shadowed.pic");
    ASSERT_EQ(plain.size(), static_cast<size_t>(w * h));
    ASSERT_EQ(shadowed.size(), static_cast<size_t>(w * h));

    // Per pixel: -1 where the ground is not seen or the light does not reach its lit side;
    // else 1 where the ray toward the light meets the model (expected) or the pixel lost
    // light (got), 0 where not.
    std::vector<int> expected(static_cast<size_t>(w * h), -1), got(static_cast<size_t>(w * h), -1);
    for (size_t i = 0; i < expected.size(); ++i) {
      if (!isGround[i] || plain[i].a == 0) continue;
      const V3& p = ground[i];
      const V3 toLight = light.positional ? V3{light.v[0] - p[0], light.v[1] - p[1], light.v[2] - p[2]} : light.v;
      if (toLight[0] * up[0] + toLight[1] * up[1] + toLight[2] * up[2] <= 1e-6 * std::sqrt(toLight[0] * toLight[0] + toLight[1] * toLight[1] + toLight[2] * toLight[2]))
        continue;
      expected[i] = modelBvh.blocked(p, toLight, light.positional ? 1.0 : INFINITY) ? 1 : 0;
      const int lost = std::max({plain[i].r - shadowed[i].r, plain[i].g - shadowed[i].g, plain[i].b - shadowed[i].b});
      got[i] = lost > 2 ? 1 : 0;
    }
    const raycast::ShadowTally t = raycast::compareShadows(expected, got, w, h);
    const int lit = t.compared, shadowedPx = t.shadowed, edgeMisses = t.edgeMisses, misses = t.misses;
    const int falseShadow = t.wronglyDark;
    std::printf("%s, light %zu (%s): %d ground pixels it lights, %d in shadow; %d differ within a pixel of an edge, "
                "%d elsewhere (%d wrongly dark, %d wrongly lit)\n",
                m.path, l, light.positional ? "positional" : "directional", lit, shadowedPx, edgeMisses, misses, falseShadow,
                misses - falseShadow);
    if (m.mesh == CLOSED) {
      EXPECT_EQ(misses, 0) << "light " << l;
    } else if (m.mesh == LEAKS) {
      EXPECT_GT(misses, 100) << "light " << l;
      EXPECT_EQ(falseShadow, 0) << "light " << l;
    }
    EXPECT_GT(lit, 1000) << "light " << l;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Shadows, ::testing::ValuesIn(SHADOW_MODELS), [](const auto& info) {
  std::string n = info.param.path;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

}  // namespace
}  // namespace meshtest
