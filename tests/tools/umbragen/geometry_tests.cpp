// umbragen's geometry on scenes small enough to work out by hand: which polygons face a light,
// where the shadow volume's sides reach, what the near plane closes, and which way each shadow
// polygon faces the viewer.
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
  EXPECT_EQ(r.err, "");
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

}  // namespace
}  // namespace umbratest
