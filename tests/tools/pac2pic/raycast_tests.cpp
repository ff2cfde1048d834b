// The shadows of a cube over a ground plane, under a directional and a positional light, after
// umbragen: every ground pixel's shadow state in the picture against a ray cast from the
// pixel's ground point toward each light against the cube's triangles. They must agree
// everywhere except within one pixel of a shadow edge (or of the ground's outline). Once with
// the eye outside every shadow volume, once inside the positional light's volume, where the
// counts are right only with the near-plane polygons.
#include <cmath>

#include "tests/tools/pac2pic/Pac2picTest.h"

namespace pictest {
namespace {

// The ground: y -200, x -1500 to 1500, z 400 to 3000. White, flat, ka 0.2 and kd 0.6.
constexpr float GROUND_Y = -200, GROUND_HALF_X = 1500, GROUND_NEAR = 400, GROUND_FAR = 3000;
// Light 0 is red and light 1 green, so that the red and the green of a ground pixel tell the
// two lights apart; without its light a channel holds the ambient share alone, 255 * 0.2.
constexpr int AMBIENT_ONLY = 51;

struct Layout {
  const char* name;
  Vec3 cubeCentre;
  float cubeHalf;
  Vec3 direction;  // light 0: toward the light
  Vec3 position;   // light 1
  bool eyeInside;  // the eye lies in light 1's shadow volume
  bool indexed;    // the cube as an indexed polygon list
};
void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }

const Layout LAYOUTS[] = {
    {"eye_outside", {0, -50, 1200}, 100, {-0.4f, 1, 0.3f}, {300, 400, 900}, false, false},
    {"eye_inside", {0, 250, 1300}, 100, {0.3f, 1, -0.2f}, {0, 400, 1500}, true, false},
    {"eye_outside_indexed", {0, -50, 1200}, 100, {-0.4f, 1, 0.3f}, {300, 400, 900}, false, true},
    {"eye_inside_indexed", {0, 250, 1300}, 100, {0.3f, 1, -0.2f}, {0, 400, 1500}, true, true},
};

using V3 = std::array<double, 3>;

class RayCast : public Pac2pic, public ::testing::WithParamInterface<Layout> {};

TEST_P(RayCast, GroundShadowsAgreeWithRaysTowardTheLights) {
  const Layout& s = GetParam();
  const std::vector<Face> box = cube(s.cubeCentre, s.cubeHalf);
  const std::vector<Tri> tris = triangles(box);
  SceneBuilder b;
  addLights(b, {{0, s.direction, {255, 0, 0, 0}}, {1, s.position, {0, 255, 0, 0}}});
  addFaces(b, Shader{.color = {255, 255, 255, 255}, .ka = 0.2f, .kd = 0.6f},
           {axisRect({0, GROUND_Y, (GROUND_NEAR + GROUND_FAR) / 2}, {0, 1, 0}, GROUND_HALF_X, (GROUND_FAR - GROUND_NEAR) / 2)});
  addFaces(b, Shader{.color = {0, 0, 255, 255}, .ka = 0.2f, .kd = 0.6f}, box, s.indexed);
  b.write(file("in.pac"));
  shadow();
  const View view{320, 240, 60};
  RunResult r = pac2pic({"-r", "320", "240", "shadowed.pac", "out.pic"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto px = picture("out.pic", view);

  const V3 eye{0, 0, 0}, toLight{s.direction[0], s.direction[1], s.direction[2]};
  const V3 lightPos{s.position[0], s.position[1], s.position[2]};
  const auto eyeBlock = castRay(eye, lightPos, tris);
  EXPECT_EQ(eyeBlock && *eyeBlock < 1.0, s.eyeInside) << "the eye's own ray toward the positional light";

  // Per pixel: -1 where the ground is not what is seen, else bit l set when light l is
  // blocked, by the ray cast (expected) and by the picture (got).
  const int w = view.xRes, h = view.yRes;
  std::vector<int> expected(static_cast<size_t>(w * h), -1), got(static_cast<size_t>(w * h), -1);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const V3 d = view.rayOf(col, row);
      if (d[1] >= 0) continue;
      const double t = GROUND_Y / d[1];
      const V3 p{d[0] * t, GROUND_Y, d[2] * t};
      if (std::fabs(p[0]) > GROUND_HALF_X || p[2] < GROUND_NEAR || p[2] > GROUND_FAR) continue;
      const auto hit = castRay(eye, d, tris);
      if (hit && *hit < t) continue;
      int state = 0;
      if (castRay(p, toLight, tris)) state |= 1;
      const V3 toPos{s.position[0] - p[0], s.position[1] - p[1], s.position[2] - p[2]};
      const auto block = castRay(p, toPos, tris);
      if (block && *block < 1.0) state |= 2;
      const size_t i = static_cast<size_t>(row * w + col);
      expected[i] = state;
      const FixPixel& q = px[i];
      got[i] = (q.r <= AMBIENT_ONLY ? 1 : 0) | (q.g <= AMBIENT_ONLY ? 2 : 0);
    }

  // A pixel is on an edge when a neighbour has another state, or shows something else.
  auto onEdge = [&](int col, int row, int bit) {
    const int here = expected[static_cast<size_t>(row * w + col)] & bit;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int c = col + dx, rr = row + dy;
        if (c < 0 || rr < 0 || c >= w || rr >= h) continue;
        const int e = expected[static_cast<size_t>(rr * w + c)];
        if (e < 0 || (e & bit) != here) return true;
      }
    return false;
  };
  for (int light = 0; light < 2; ++light) {
    const int bit = 1 << light;
    int ground = 0, shadowed = 0, edgeMisses = 0, misses = 0;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        const size_t i = static_cast<size_t>(row * w + col);
        if (expected[i] < 0) continue;
        ++ground;
        if (expected[i] & bit) ++shadowed;
        if ((expected[i] & bit) == (got[i] & bit)) continue;
        if (onEdge(col, row, bit)) {
          ++edgeMisses;
        } else {
          ++misses;
          ADD_FAILURE() << "light " << light << ": pixel " << col << " " << row << " is "
                        << ((got[i] & bit) ? "shadowed" : "lit") << " in the picture";
          if (misses > 20) return;
        }
      }
    EXPECT_EQ(misses, 0);
    // The comparison means something only where there is shadow to find.
    EXPECT_GT(shadowed, 200) << "light " << light;
    EXPECT_GT(ground - shadowed, 200) << "light " << light;
    std::printf("%s, light %d: %d ground pixels, %d shadowed; %d differ, all within a pixel of an edge\n", s.name,
                light, ground, shadowed, edgeMisses);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, RayCast, ::testing::ValuesIn(LAYOUTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pictest
