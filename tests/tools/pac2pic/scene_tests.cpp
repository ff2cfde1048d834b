// Scenes whose pictures are worked out by hand: which pixels a polygon covers, which of two
// polygons is in front, how a surface is shaded, and a shadow cast by a light straight down.
#include <set>

#include "tests/tools/pac2pic/Pac2picTest.h"

namespace pictest {
namespace {

const FixPixel NONE{0, 0, 0, 0};

FixPixel at(const std::vector<FixPixel>& px, const View& v, int col, int row) {
  return px.at(static_cast<size_t>(row) * static_cast<size_t>(v.xRes) + static_cast<size_t>(col));
}

// A 64 x 48 view: 55.4256 pixels per unit of x / z. A square of half size 100 at z 1000 reaches
// 5.5426 pixels either side of the centre (32, 24): from 26.457 to 37.543 across, so the
// centres of columns 26 to 37 lie inside, and rows 18 to 29 likewise.
const View SMALL{64, 48, 60};
constexpr int SQ_LEFT = 26, SQ_RIGHT = 37, SQ_TOP = 18, SQ_BOTTOM = 29;

Face facingSquare(float z, float half) { return axisRect({0, 0, z}, {0, 0, -1}, half, half); }

struct ShadeCase {
  const char* name;
  bool lightList;  // a light toward the viewer (-z), or the default light (1, 1, -1)
  Shader shader;
  std::vector<std::string> options;
  FixPixel expected;
  bool indexed = false;
};
void PrintTo(const ShadeCase& c, std::ostream* os) { *os << c.name; }

class SquareShading : public Pac2pic, public ::testing::WithParamInterface<ShadeCase> {};

// The square's normal points at the viewer; a light toward -z meets it head on (N.L = 1), the
// default light at N.L = 1/sqrt(3). Colour 200, 100, 40 with ka 0.25, kd 0.5 and ambient 1:
// 200 * (0.25 + 0.5) = 150, and so on.
const ShadeCase SHADE_CASES[] = {
    {"flat", true, Shader{.shader = 1, .color = {200, 100, 40, 255}, .ka = 0.25f, .kd = 0.5f}, {}, {150, 75, 30, 255}},
    {"gouraud", true, Shader{.shader = 2, .color = {200, 100, 40, 255}, .ka = 0.25f, .kd = 0.5f}, {}, {150, 75, 30, 255}},
    {"indexed", true, Shader{.shader = 2, .color = {200, 100, 40, 255}, .ka = 0.25f, .kd = 0.5f}, {}, {150, 75, 30, 255}, true},
    {"no_ambient", true, Shader{.shader = 1, .color = {200, 100, 40, 255}, .ka = 0.25f, .kd = 0.5f}, {"-a", "0"}, {100, 50, 20, 255}},
    {"twice_ambient", true, Shader{.shader = 1, .color = {200, 100, 40, 255}, .ka = 0.25f, .kd = 0.5f}, {"-a", "2"}, {200, 100, 40, 255}},
    // 200 * (0.25 + 0.5 * 0.57735) = 107.7
    {"default_light", false, Shader{.shader = 2, .color = {200, 100, 40, 255}, .ka = 0.25f, .kd = 0.5f}, {}, {108, 54, 22, 255}},
    // No coefficients at all: gouraud's defaults, 0.375 + 0.625.
    {"flat_defaults", true, Shader{.shader = 1, .color = {200, 100, 40, 255}}, {}, {200, 100, 40, 255}},
    // A light behind the square lights the side the viewer sees all the same.
    {"seen_from_behind", true, Shader{.shader = 1, .color = {200, 100, 40, 7}, .ka = 0.25f, .kd = 0.5f}, {}, {150, 75, 30, 255}},
};

TEST_P(SquareShading, CoversThePixelsWhoseCentresAreInside) {
  const ShadeCase& c = GetParam();
  SceneBuilder b;
  if (c.lightList) addLights(b, {{0, {0, 0, -1}}});
  Face f = facingSquare(1000, 100);
  if (std::string(c.name) == "seen_from_behind") f = axisRect({0, 0, 1000}, {0, 0, 1}, 100, 100);
  addFaces(b, c.shader, {f}, c.indexed);
  b.write(file("in.pac"));
  std::vector<std::string> args = {"-r", "64", "48"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.insert(args.end(), {"in.pac", "out.pic"});
  RunResult r = pac2pic(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto px = picture("out.pic", SMALL);
  for (int row = 0; row < SMALL.yRes; ++row)
    for (int col = 0; col < SMALL.xRes; ++col) {
      const bool inside = col >= SQ_LEFT && col <= SQ_RIGHT && row >= SQ_TOP && row <= SQ_BOTTOM;
      ASSERT_EQ(at(px, SMALL, col, row), inside ? c.expected : NONE) << "pixel " << col << " " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SquareShading, ::testing::ValuesIn(SHADE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A red square at z 1000 in front of a green one of half size 400 at z 2000, which reaches
// 11.085 pixels either side: columns 21 to 42, rows 13 to 34. Whichever comes first in the
// file, the near one is seen where both are.
TEST_F(Pac2pic, TheNearerOfTwoSquaresIsSeen) {
  for (bool nearFirst : {true, false}) {
    SCOPED_TRACE(nearFirst ? "near square first" : "far square first");
    SceneBuilder b;
    addLights(b, {{0, {0, 0, -1}}});
    const Shader red{.color = {255, 0, 0, 255}, .kd = 1}, green{.color = {0, 255, 0, 255}, .kd = 1};
    if (nearFirst) addFaces(b, red, {facingSquare(1000, 100)});
    addFaces(b, green, {facingSquare(2000, 400)});
    if (!nearFirst) addFaces(b, red, {facingSquare(1000, 100)});
    b.write(file("in.pac"));
    RunResult r = pac2pic({"-r", "64", "48", "in.pac", "out.pic"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto px = picture("out.pic", SMALL);
    for (int row = 0; row < SMALL.yRes; ++row)
      for (int col = 0; col < SMALL.xRes; ++col) {
        FixPixel want = NONE;
        if (col >= 21 && col <= 42 && row >= 13 && row <= 34) want = {0, 255, 0, 255};
        if (col >= SQ_LEFT && col <= SQ_RIGHT && row >= SQ_TOP && row <= SQ_BOTTOM) want = {255, 0, 0, 255};
        ASSERT_EQ(at(px, SMALL, col, row), want) << "pixel " << col << " " << row;
      }
  }
}

// A polygon's shader may lie at the end of a chain: through a facet entry to a table
// descriptor, and through its link to the shader. The chain lives in an included file, which
// is read in its place in each walk.
TEST_F(Pac2pic, ShadersAreFoundThroughFacetsAndLinks) {
  SceneBuilder inc;
  addLights(inc, {{0, {0, 0, -1}}});
  inc.facets({.entries = {facetEntry(1, 1)}});
  std::vector<double> v;
  for (const Vec3& p : facingSquare(1000, 100).corners) {
    auto x = vertex6(p, {0, 0, -1});
    v.insert(v.end(), x.begin(), x.end());
  }
  inc.attrs({Shader{.color = {0, 255, 0, 255}, .kd = 1}, Table{.name = "wood", .link = 2},
             Shader{.color = {255, 0, 0, 255}, .kd = 1}})
      .verts({.values = v})
      .simple({.polys = {{0, -2, 4, 0}}});
  inc.write(file("square.pac"));
  SceneBuilder b;
  b.include("square.pac");
  b.write(file("in.pac"));
  RunResult r = pac2pic({"-r", "64", "48", "in.pac", "out.pic"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto px = picture("out.pic", SMALL);
  EXPECT_EQ(at(px, SMALL, 30, 24), (FixPixel{255, 0, 0, 255}));
  EXPECT_EQ(at(px, SMALL, SQ_LEFT, SQ_TOP), (FixPixel{255, 0, 0, 255}));
  EXPECT_EQ(at(px, SMALL, SQ_LEFT - 1, SQ_TOP), NONE);
}

// A polygon that reaches in front of the near distance (384 for the default camera, or the
// camera's own) is cut there: the square reaching from z 100 to 900 is seen only beyond it.
TEST_F(Pac2pic, PolygonsAreCutAtTheCamerasNearDistance) {
  for (float near : {384.0f, 700.0f}) {
    SCOPED_TRACE(near);
    SceneBuilder b;
    if (near != 384.0f) b.camera(Cam{.near = near});
    addLights(b, {{0, {0, 1, 0}}});
    addFaces(b, Shader{.color = {255, 255, 255, 255}, .kd = 1}, {axisRect({0, -100, 500}, {0, 1, 0}, 50, 400)});
    b.write(file("in.pac"));
    ASSERT_EQ(pac2pic({"-r", "64", "48", "in.pac", "out.pic"}).exitCode, 0);
    const auto px = picture("out.pic", SMALL);
    // The floor strip at y -100: its rows lie below the centre, the nearer the lower. The
    // lowest covered row shows the cut: z = 100 * focal / (row + 0.5 - 24).
    int lowest = -1;
    for (int row = 0; row < SMALL.yRes; ++row)
      if (at(px, SMALL, 32, row).a == 255) lowest = row;
    ASSERT_GE(lowest, 0);
    const double zLowest = 100 * SMALL.focal() / (lowest + 0.5 - 24);
    EXPECT_GE(zLowest, near);
    EXPECT_LT(100 * SMALL.focal() / (lowest + 1.5 - 24), near) << "the next row down would lie in front of the cut";
  }
}

// A light straight down onto a ground square (y -200, x -400 to 400, z 600 to 1400) with a cube
// of half size 100 at (0, 0, 1000) above it: the shadow is the cube's foot print, x -100 to 100
// and z 900 to 1100. The ground is white with ka 0.25 and kd 0.5: 191 where lit (255 * 0.75),
// 64 in the shadow (255 * 0.25).
class StraightDown : public Pac2pic {
 protected:
  void SetUp() override {
    SceneBuilder b;
    addLights(b, {{0, {0, 1, 0}}});
    addFaces(b, Shader{.color = {255, 255, 255, 255}, .ka = 0.25f, .kd = 0.5f}, {axisRect({0, -200, 1000}, {0, 1, 0}, 400, 400)});
    addFaces(b, Shader{.color = {0, 0, 255, 255}, .ka = 0.25f, .kd = 0.5f}, cube({0, 0, 1000}, 100));
    b.write(file("in.pac"));
    shadow();
  }
  const View view{320, 240, 60};
};

TEST_F(StraightDown, TheCubesFootPrintIsInShadow) {
  RunResult r = pac2pic({"-r", "320", "240", "shadowed.pac", "out.pic"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto px = picture("out.pic", view);
  struct Spot {
    Vec3 p;
    uint8_t grey;
  };
  // Every point is in sight below the cube: the eye's ray to it passes the cube's front face
  // (z 900) below y -100.
  const Spot spots[] = {{{0, -200, 1050}, 64},  {{-60, -200, 960}, 64},  {{60, -200, 1080}, 64},
                        {{0, -200, 700}, 191},  {{300, -200, 1000}, 191}, {{-150, -200, 1000}, 191},
                        {{0, -200, 1300}, 191}, {{-300, -200, 1350}, 191}};
  for (const Spot& s : spots) {
    const auto [col, row] = view.pixelOf(s.p);
    EXPECT_EQ(at(px, view, col, row), (FixPixel{s.grey, s.grey, s.grey, 255}))
        << "ground point " << s.p[0] << " " << s.p[2] << " at pixel " << col << " " << row;
  }
  // Without the shadow polygons the whole ground is lit.
  ASSERT_EQ(pac2pic({"-r", "320", "240", "in.pac", "plain.pic"}).exitCode, 0);
  const auto plain = picture("plain.pic", view);
  const auto [col, row] = view.pixelOf({0, -200, 1050});
  EXPECT_EQ(at(plain, view, col, row), (FixPixel{191, 191, 191, 255}));
}

// -V draws the shadow polygons' edges over the picture: yellow where they face the viewer,
// magenta where they face away; the rest of the picture is the one without -V.
TEST_F(StraightDown, OutlinesShowTheVolumes) {
  ASSERT_EQ(pac2pic({"-r", "320", "240", "shadowed.pac", "out.pic"}).exitCode, 0);
  ASSERT_EQ(pac2pic({"-V", "-r", "320", "240", "shadowed.pac", "lines.pic"}).exitCode, 0);
  const auto px = picture("out.pic", view), lines = picture("lines.pic", view);
  const FixPixel yellow{255, 255, 0, 255}, magenta{255, 0, 255, 255};
  int facing = 0, away = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    EXPECT_NE(px[i], yellow);
    EXPECT_NE(px[i], magenta);
    if (lines[i] == yellow)
      ++facing;
    else if (lines[i] == magenta)
      ++away;
    else
      ASSERT_EQ(lines[i], px[i]) << "pixel " << i % 320 << " " << i / 320;
  }
  EXPECT_GT(facing, 50);
  EXPECT_GT(away, 50);
}

// An edge between points far beyond the picture is drawn where it crosses it: here the middle
// row, from corners 10^20 to either side; the polygon's other edges pass far above.
TEST_F(Pac2pic, OutlinesFromFarBeyondThePicture) {
  SceneBuilder b;
  addLights(b, {{0, {0, 1, 0}}});
  addFaces(b, Shader{.shader = 6}, {Face{{{-1e20f, 0, 1000}, {1e20f, 0, 1000}, {0, 1e20f, 1000}}, {0, 0, -1}}});
  b.write(file("in.pac"));
  const View view{320, 240, 60};
  ASSERT_EQ(pac2pic({"-V", "-r", "320", "240", "in.pac", "out.pic"}).exitCode, 0);
  const auto px = picture("out.pic", view);
  const FixPixel yellow{255, 255, 0, 255};
  for (size_t i = 0; i < px.size(); ++i)
    ASSERT_EQ(px[i], i / 320 == 120 ? yellow : NONE) << "pixel " << i % 320 << " " << i / 320;
}

TEST_F(Pac2pic, TitleAndSize) {
  SceneBuilder b;
  addFaces(b, Shader{}, {facingSquare(1000, 100)});
  b.write(file("in.pac"));
  ASSERT_EQ(pac2pic({"in.pac", "a.pic"}).exitCode, 0);
  ASSERT_EQ(pac2pic({"-T", "a square", "-r", "100", "50", "in.pac", "b.pic"}).exitCode, 0);
  NativeFile a = readImage("a.pic"), t = readImage("b.pic");
  EXPECT_EQ(a.label, "pac2pic output");
  EXPECT_EQ(a.width, 640);
  EXPECT_EQ(a.height, 480);
  EXPECT_EQ(t.label, "a square");
  EXPECT_EQ(t.width, 100);
  EXPECT_EQ(t.height, 50);
  // A scene without polygons is a transparent black picture.
  SceneBuilder empty;
  addLights(empty, {{0, {0, 1, 0}}});
  empty.write(file("empty.pac"));
  ASSERT_EQ(pac2pic({"-r", "8", "4", "empty.pac", "c.pic"}).exitCode, 0);
  EXPECT_EQ(readImage("c.pic").pixels, std::vector<FixPixel>(32, NONE));
}

}  // namespace
}  // namespace pictest
