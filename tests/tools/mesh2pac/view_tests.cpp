// Where the model comes out: seen from the side the view says, never mirrored, framed in the
// picture, in front of the camera's near plane, and standing on the ground square.
#include <cmath>

#include "tests/tools/mesh2pac/MeshTest.h"

namespace meshtest {
namespace {

// A grey box at the origin with a red box along +x, a green one along +y and a blue one along
// +z: seen in a picture, the three say which way each axis points.
std::string axesModel() {
  return "mtllib m.mtl\n" + objBox({0, 0, 0}, 1, 0, "grey") + objBox({2.5, 0, 0}, 0.5, 8, "red") +
         objBox({0, 2.5, 0}, 0.5, 16, "green") + objBox({0, 0, 2.5}, 0.5, 24, "blue");
}
const char* const AXES_MTL = "newmtl grey\nKd 0.5 0.5 0.5\nnewmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\nnewmtl blue\nKd 0 0 1\n";

struct Place {
  double col = 0, row = 0;  // the mean of a colour's pixels
  int n = 0;
};

// Where the pixels of each box lie in the picture: red, green, blue.
std::array<Place, 3> boxesSeen(const std::vector<FixPixel>& px, int w) {
  std::array<Place, 3> at{};
  for (size_t i = 0; i < px.size(); ++i) {
    const FixPixel& p = px[i];
    if (p.a == 0) continue;
    const int c = p.r > 2 * (p.g + p.b) + 20 ? 0 : p.g > 2 * (p.r + p.b) + 20 ? 1 : p.b > 2 * (p.r + p.g) + 20 ? 2 : -1;
    if (c < 0) continue;
    Place& pl = at[static_cast<size_t>(c)];
    pl.col += static_cast<double>(i % static_cast<size_t>(w));
    pl.row += static_cast<double>(i / static_cast<size_t>(w));
    ++pl.n;
  }
  for (Place& pl : at)
    if (pl.n) pl.col /= pl.n, pl.row /= pl.n;
  return at;
}

struct ViewCase {
  const char* name;
  std::vector<std::string> view;  // mesh2pac's view options
  // Which box lies to the right of which, and which above which, in the picture: boxes by
  // index (0 red +x, 1 green +y, 2 blue +z).
  int right, left, upper, lower;
};
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

const ViewCase VIEWS[] = {
    // Framed: from the front (+z) and a little above, y up: +x to the right, +y up.
    {"framed", {}, 0, 2, 1, 2},
    // From +x looking back at the origin, y up: +z lies to the left.
    {"from_the_right", {"-e", "20", "0", "0", "-a", "0", "0", "0"}, 1, 2, 1, 0},
    // From -y with z up (the front of a z-up model): +x to the right, +z up; +y is hidden.
    {"z_up_from_the_front", {"-e", "0", "-20", "0", "-a", "0", "0", "0", "-u", "0", "0", "1"}, 0, 2, 2, 0},
    // From behind (-z), y up: +x to the left; +z is hidden.
    {"from_behind", {"-e", "0", "0", "-20", "-a", "0", "0", "0"}, 1, 0, 1, 0},
};

class Views : public Mesh2pac, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(Views, TheModelIsSeenFromWhereTheViewSaysAndNotMirrored) {
  const ViewCase& c = GetParam();
  writeFile(file("axes.obj"), axesModel());
  writeFile(file("m.mtl"), AXES_MTL);
  std::vector<std::string> args = c.view;
  args.insert(args.end(), {"axes.obj", "axes.pac"});
  RunResult r = mesh2pac(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  r = run("pac2pic", {"-r", "320", "240", "axes.pac", "axes.pic"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const NativeFile pic = readImage("axes.pic");
  const auto at = boxesSeen(pic.pixels, 320);
  EXPECT_GT(at[static_cast<size_t>(c.right)].n, 50);
  EXPECT_GT(at[static_cast<size_t>(c.left)].n, 50);
  EXPECT_GT(at[static_cast<size_t>(c.right)].col, at[static_cast<size_t>(c.left)].col + 20) << "right of";
  EXPECT_LT(at[static_cast<size_t>(c.upper)].row, at[static_cast<size_t>(c.lower)].row - 20) << "above";
}

INSTANTIATE_TEST_SUITE_P(Model, Views, ::testing::ValuesIn(VIEWS), [](const auto& info) { return std::string(info.param.name); });

double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

struct FrameCase {
  const char* name;
  std::vector<std::string> up;  // -u, or nothing
  V3 tall;                      // the half sizes of the box, tallest along the up vector
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

const FrameCase FRAMES[] = {
    {"y_up", {}, {0.5, 2, 0.5}},
    {"z_up", {"-u", "0", "0", "1"}, {0.5, 0.5, 2}},
};

class Framing : public Mesh2pac, public ::testing::WithParamInterface<FrameCase> {};

// A tall box, framed, with the ground under it: every corner in pac2pic's default picture and
// the box filling most of its height, the near plane between the eye and the box, the ground a
// plane under the box that it stands on, larger than the box and clear of the near plane.
TEST_P(Framing, TheModelFillsThePictureInFrontOfTheNearPlaneAndStandsOnTheGround) {
  const FrameCase& c = GetParam();
  std::vector<V3> verts;
  for (int i = 0; i < 8; ++i)
    verts.push_back({i & 4 ? c.tall[0] : -c.tall[0], 7 + (i & 2 ? c.tall[1] : -c.tall[1]), i & 1 ? c.tall[2] : -c.tall[2]});
  const std::vector<std::vector<int>> faces = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  writeFile(file("box.obj"), objText(verts, faces));
  std::vector<std::string> args = c.up;
  args.insert(args.end(), {"-g", "box.obj", "box.pac"});
  const RunResult r = mesh2pac(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const SceneRead s = readScene(file("box.pac"));
  ASSERT_EQ(s.cameras, 1);
  EXPECT_EQ(s.eye, (V3{0, 0, 0}));
  EXPECT_EQ(s.up, (V3{0, 1, 0}));
  EXPECT_EQ(s.camFlags & 1, 0) << "the look-at is a point";
  EXPECT_EQ(s.lookAt[0], 0);
  EXPECT_EQ(s.lookAt[1], 0);
  ASSERT_EQ(s.polys.size(), 7u);  // the box's six faces and the ground

  const raycast::View view{640, 480, 60};
  double top = 480, bottom = 0, minZ = 1e30;
  for (size_t k = 0; k < 6; ++k)
    for (const V3& p : s.polys[k].pos) {
      const auto px = view.pixelOf({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
      EXPECT_GE(px[0], 0);
      EXPECT_LT(px[0], 640);
      EXPECT_GE(px[1], 0);
      EXPECT_LT(px[1], 480);
      top = std::fmin(top, px[1]);
      bottom = std::fmax(bottom, px[1]);
      minZ = std::fmin(minZ, p[2]);
    }
  EXPECT_GT(bottom - top, 0.6 * 480) << "the box fills most of the picture's height";
  EXPECT_GT(s.near, 0.0f);
  EXPECT_LT(s.near, minZ);
  EXPECT_GT(s.lookAt[2], minZ) << "the look-at point is the middle of the box";

  // The ground: a plane whose normal the up vector carries into the viewer's coordinates, at
  // the box's lowest corner, every corner of the box on or above it.
  const Polygon& g = s.polys[6];
  EXPECT_EQ(g.attr, static_cast<int>(s.shaders.size()) - 1);
  const V3 up = g.normal[0];
  double lowest = 1e30, highest = -1e30;
  for (size_t k = 0; k < 6; ++k)
    for (const V3& p : s.polys[k].pos) {
      lowest = std::fmin(lowest, dot(sub(p, g.pos[0]), up));
      highest = std::fmax(highest, dot(sub(p, g.pos[0]), up));
    }
  EXPECT_NEAR(lowest, 0.0, 1e-4);
  EXPECT_NEAR(highest, 4.0, 1e-4) << "the box is 4 high along the up vector";
  double reach = 0;
  for (const V3& p : g.pos) {
    EXPECT_NEAR(dot(sub(p, g.pos[0]), up), 0.0, 1e-4);
    EXPECT_GE(p[2], s.near);
    reach = std::fmax(reach, std::sqrt(dot(sub(p, g.pos[0]), sub(p, g.pos[0]))));
  }
  EXPECT_GT(reach, 8.0) << "a few times the box's size";
}

INSTANTIATE_TEST_SUITE_P(Model, Framing, ::testing::ValuesIn(FRAMES), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace meshtest
