// What the end-to-end tests of pac2pic share: scenes of flat faces made with the scene builder,
// their triangles for the ray cast (tests/support/RayCast.h), and the pictures read back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/RayCast.h"
#include "tests/support/SceneBuilder.h"
#include "tests/support/ToolTest.h"

namespace pictest {

using namespace scenefix;

inline const char* const USAGE =
    "Usage:   pac2pic [-r xRes yRes] [-f fov] [-a ambient] [-V] [-T title] inPacFile outImgFile\n";

// A flat face: its corners counterclockwise seen from the side its normal points to.
struct Face {
  std::vector<Vec3> corners;
  Vec3 normal;
};
// A rectangle centred at c with normal n (an axis, +-1 in one component) and half sizes along
// the two other axes, taken in the order x, y, z.
Face axisRect(Vec3 c, Vec3 n, float h1, float h2);
// The six faces of an axis-aligned cube, normals outward.
std::vector<Face> cube(Vec3 centre, float half);

// One polygon group: an attribute list of one shader, the faces' vertices (closed polygons, each
// vertex with its face's normal) and a simple polygon list; or an indexed list whose vertex
// numbers close each polygon over its corners.
void addFaces(SceneBuilder& b, const Shader& shader, const std::vector<Face>& faces, bool indexed = false);

// A light list; every light with its own colour (intensity 1).
struct LightSpec {
  int flags;  // 0: v is the direction toward the light; 1: v is its position
  Vec3 v;
  Rgba color{255, 255, 255, 0};
};
void addLights(SceneBuilder& b, const std::vector<LightSpec>& lights);

using raycast::castRay;
using raycast::Tri;
using raycast::View;
std::vector<Tri> triangles(const std::vector<Face>& faces);

class Pac2pic : public ToolTest {
 protected:
  RunResult pac2pic(const std::vector<std::string>& args) const { return run("pac2pic", args); }
  // umbragen in.pac shadowed.pac, which must succeed.
  void shadow(const std::string& in = "in.pac", const std::string& out = "shadowed.pac") const;
  // The picture's pixels, top row first; a test failure when it is not a 6-byte-run image of
  // the view's size.
  std::vector<FixPixel> picture(const std::string& name, const View& v) const;
};

}  // namespace pictest
