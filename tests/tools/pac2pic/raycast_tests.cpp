// The shadows on a ground plane after umbragen, under directional and positional lights: every
// ground pixel's shadow state in the picture against a ray cast from the pixel's ground point
// toward each light against the cube's triangles. They must agree everywhere except within one
// pixel of a shadow edge (or of the ground's outline).
//
// The scenes are those where the near-plane polygons decide the counts: the eye inside a
// positional light's volume; a ground that reaches under the camera, across the near plane, lit
// from beyond the plane and from the eye's side, with nothing above it (so that any shadow on it
// is false) or with a cube whose shadow crosses the plane, or which crosses it itself.
//
// Then the scenes where shadow volumes themselves stop, as the README describes them: there the
// picture lets light through where the rays find it blocked (and shadows nothing the rays find
// lit): a positional light inside a closed cube, one at a cube's corner, and a box without a lid.
#include <cmath>
#include <cstdio>

#include "tests/tools/pac2pic/Pac2picTest.h"

namespace pictest {
namespace {

// The ground is white and flat (ka 0.2, kd 0.6), the cube blue. Light 0 is red and light 1
// green, so that the red and the green of a ground pixel tell the two lights apart; without its
// light a channel holds the ambient share alone, 255 * 0.2.
constexpr int AMBIENT_ONLY = 51;

struct Ground {
  float y, halfX, zNear, zFar;
};
// The ground of the first scenes, beyond the default near plane (384), and one that reaches
// under a camera of near distance 8.
constexpr Ground FAR_GROUND{-200, 1500, 400, 3000};
constexpr Ground GROUND_UNDER_CAMERA{-2, 30, 4, 60};

struct Layout {
  const char* name;
  Ground ground;
  float near;       // the camera's near distance; 0: no camera packet (384)
  bool hasCube;     // without one no pixel may be shadowed
  Vec3 cubeCentre;
  float cubeHalf;
  bool indexed;     // the cube as an indexed polygon list
  LightSpec light0, light1;
  int eyeInside;    // the lights (bits) whose shadow volume holds the eye
  bool lidless = false;  // the cube without its top face: an open mesh
  // The lights (bits) whose shadows in the picture let light through: never shadowed where the
  // rays find light, but lit in many places where they find it blocked. The others agree with
  // the rays everywhere but within a pixel of an edge.
  int leaks = 0;
};
void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }

const Layout LAYOUTS[] = {
    {"eye_outside", FAR_GROUND, 0, true, {0, -50, 1200}, 100, false, {0, {-0.4f, 1, 0.3f}}, {1, {300, 400, 900}}, 0},
    {"eye_inside", FAR_GROUND, 0, true, {0, 250, 1300}, 100, false, {0, {0.3f, 1, -0.2f}}, {1, {0, 400, 1500}}, 2},
    {"eye_outside_indexed", FAR_GROUND, 0, true, {0, -50, 1200}, 100, true, {0, {-0.4f, 1, 0.3f}}, {1, {300, 400, 900}}, 0},
    {"eye_inside_indexed", FAR_GROUND, 0, true, {0, 250, 1300}, 100, true, {0, {0.3f, 1, -0.2f}}, {1, {0, 400, 1500}}, 2},
    // Lit from beyond the near plane: a directional light and a positional one.
    {"ground_under_camera", GROUND_UNDER_CAMERA, 8, false, {}, 0, false, {0, {0, 0.3f, 1}}, {1, {0, 10, 30}}, 0},
    // Lit from the eye's side: a directional light toward the viewer, and one behind the eye.
    {"ground_under_camera_lit_from_behind", GROUND_UNDER_CAMERA, 8, false, {}, 0, false, {0, {0.2f, 1, -0.5f}},
     {1, {-3, 6, -4}}, 0},
    // The cube's shadow runs toward the viewer, across the near plane, the eye outside it.
    {"cube_shadow_across_near_plane", GROUND_UNDER_CAMERA, 8, true, {1.5f, 0, 14}, 1, false, {0, {0.3f, 0.5f, 1}},
     {1, {2, 5, 24}}, 0},
    // The same, the eye inside the positional light's volume.
    {"cube_shadow_holds_eye", GROUND_UNDER_CAMERA, 8, true, {0, 2, 14}, 1.5f, false, {0, {0.3f, 0.5f, 1}},
     {1, {0, 5, 28}}, 2},
    // A cube across the near plane itself, lit from behind the eye: its front part casts.
    {"cube_across_near_plane", GROUND_UNDER_CAMERA, 8, true, {2.5f, -0.5f, 8.5f}, 1.2f, true, {0, {-0.2f, 1, -0.6f}},
     {1, {0, 4, -4}}, 0},
    // Lights along the near plane (no z), which sweep the cube's cut across it.
    {"cube_across_near_plane_lit_along_it", GROUND_UNDER_CAMERA, 8, true, {1.5f, -0.8f, 8.5f}, 1, false,
     {0, {1, 0.7f, 0}}, {1, {-6, 3, 8}}, 0},
    // Where the method stops.
    {"light_inside_a_closed_cube", GROUND_UNDER_CAMERA, 8, true, {0, 1, 20}, 2, false, {0, {0.2f, 1, 0.3f}},
     {1, {0, 1, 20}}, 2, false, 2},
    {"light_at_a_corner", GROUND_UNDER_CAMERA, 8, true, {0, 1, 20}, 2, false, {0, {0.2f, 1, 0.3f}}, {1, {2, 3, 22}},
     2, false, 2},
    {"box_without_a_lid", GROUND_UNDER_CAMERA, 8, true, {0, 1, 20}, 2, false, {0, {0.2f, 1, 0.3f}},
     {0, {-0.3f, 1, -0.5f}}, 0, true, 3},
};

using V3 = std::array<double, 3>;

class RayCast : public Pac2pic, public ::testing::WithParamInterface<Layout> {};

TEST_P(RayCast, GroundShadowsAgreeWithRaysTowardTheLights) {
  const Layout& s = GetParam();
  const Ground& g = s.ground;
  std::vector<Face> box = s.hasCube ? cube(s.cubeCentre, s.cubeHalf) : std::vector<Face>{};
  if (s.lidless) box.erase(box.begin() + 2);  // the face of normal +y
  const std::vector<Tri> tris = triangles(box);
  SceneBuilder b;
  if (s.near > 0) b.camera(Cam{.near = s.near});
  const LightSpec lights[2] = {s.light0, s.light1};
  addLights(b, {{lights[0].flags, lights[0].v, {255, 0, 0, 0}}, {lights[1].flags, lights[1].v, {0, 255, 0, 0}}});
  addFaces(b, Shader{.color = {255, 255, 255, 255}, .ka = 0.2f, .kd = 0.6f},
           {axisRect({0, g.y, (g.zNear + g.zFar) / 2}, {0, 1, 0}, g.halfX, (g.zFar - g.zNear) / 2)});
  if (s.hasCube) addFaces(b, Shader{.color = {0, 0, 255, 255}, .ka = 0.2f, .kd = 0.6f}, box, s.indexed);
  b.write(file("in.pac"));
  shadow();
  const View view{320, 240, 60};
  RunResult r = pac2pic({"-r", "320", "240", "shadowed.pac", "out.pic"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto px = picture("out.pic", view);

  const V3 eye{0, 0, 0};
  // Whether light l is blocked seen from p, by the cube's triangles.
  auto blocked = [&](const V3& p, int l) {
    const Vec3& v = lights[l].v;
    if (lights[l].flags == 0) return castRay(p, {v[0], v[1], v[2]}, tris).has_value();
    const auto hit = castRay(p, {v[0] - p[0], v[1] - p[1], v[2] - p[2]}, tris);
    return hit && *hit < 1.0;
  };
  EXPECT_EQ((blocked(eye, 0) ? 1 : 0) | (blocked(eye, 1) ? 2 : 0), s.eyeInside) << "the eye's own rays toward the lights";

  // Per pixel: -1 where the ground is not what is seen, else bit l set when light l is
  // blocked, by the ray cast (expected) and by the picture (got).
  const int w = view.xRes, h = view.yRes;
  const double near = s.near > 0 ? s.near : 384;
  std::vector<int> expected(static_cast<size_t>(w * h), -1), got(static_cast<size_t>(w * h), -1);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const V3 d = view.rayOf(col, row);
      if (d[1] >= 0) continue;
      const double t = g.y / d[1];
      const V3 p{d[0] * t, g.y, d[2] * t};
      if (std::fabs(p[0]) > g.halfX || p[2] < g.zNear || p[2] > g.zFar || p[2] < near) continue;
      // The cube in front of the ground hides it (also from inside, where the cut leaves it open).
      const auto hit = castRay(eye, d, tris);
      if (hit && *hit < t) continue;
      const size_t i = static_cast<size_t>(row * w + col);
      expected[i] = (blocked(p, 0) ? 1 : 0) | (blocked(p, 1) ? 2 : 0);
      const FixPixel& q = px[i];
      got[i] = (q.r <= AMBIENT_ONLY ? 1 : 0) | (q.g <= AMBIENT_ONLY ? 2 : 0);
    }

  for (int light = 0; light < 2; ++light) {
    const int bit = 1 << light;
    // This light's states alone.
    std::vector<int> e(expected.size()), gt(got.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      e[i] = expected[i] < 0 ? -1 : (expected[i] & bit) ? 1 : 0;
      gt[i] = got[i] < 0 ? -1 : (got[i] & bit) ? 1 : 0;
    }
    int reported = 0;
    const raycast::ShadowTally t = raycast::compareShadows(e, gt, w, h, [&](int col, int row) {
      if (++reported <= 20 && !(s.leaks & bit))
        ADD_FAILURE() << "light " << light << ": pixel " << col << " " << row << " is "
                      << (gt[static_cast<size_t>(row * w + col)] ? "shadowed" : "lit") << " in the picture";
    });
    const int ground = t.compared, shadowed = t.shadowed, misses = t.misses, edgeMisses = t.edgeMisses;
    const int wronglyShadowed = t.wronglyDark;
    // The comparison means something only where there is ground, and shadow to find.
    if (s.hasCube) EXPECT_GT(shadowed, 200) << "light " << light;
    else EXPECT_EQ(shadowed, 0) << "light " << light;
    if (s.leaks & bit) {
      EXPECT_EQ(wronglyShadowed, 0) << "light " << light;
      EXPECT_GT(misses, 100) << "light " << light;
    } else {
      EXPECT_GT(ground - shadowed, 200) << "light " << light;
      EXPECT_EQ(misses, 0) << "light " << light;
    }
    std::printf("%s, light %d: %d ground pixels, %d shadowed; %d wrong, %d more within a pixel of an edge\n", s.name,
                light, ground, shadowed, misses, edgeMisses);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, RayCast, ::testing::ValuesIn(LAYOUTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pictest
