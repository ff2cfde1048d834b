// What the tests of mesh2pac and pac2mesh share: small models written as OBJ text, the scene a
// run wrote read back by the fixture's own decoder, and the model corpus.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/RayCast.h"
#include "tests/support/ToolTest.h"

namespace meshtest {

using raycast::V3;

// A polygon of the scene, its closing corner left out.
struct Polygon {
  int attr = 0;
  std::vector<V3> pos;
  std::vector<V3> normal;
};

struct ShaderRead {
  int shader = 0;
  std::array<int, 4> color{};
  float ka = 0, kd = 0, ks = 0;
  int sp = 0;
};

struct LightRead {
  bool positional = false;
  V3 v{};  // the position, or the direction toward the light
  std::array<int, 4> color{};
  float intensity = 0;
};

struct SceneRead {
  std::vector<Polygon> polys;
  std::vector<ShaderRead> shaders;  // the attribute list of the polygons (the last one read)
  std::vector<LightRead> lights;
  int groups = 0;                   // polygon lists
  std::vector<int> listVerts;       // the vertices of each vertex list of polygons
  int cameras = 0;
  V3 eye{}, lookAt{}, up{};
  float near = 0;
  int camFlags = 0;
};

// The scene of a packet file written by mesh2pac: every polygon list indexed, over float
// vertices of 6 values, each polygon closed by its first vertex again, every count within its
// list; a test failure where it is not.
SceneRead readScene(const std::string& path);

// An OBJ file of the vertices and faces (corner numbers from 0), with "mtllib" and "usemtl"
// lines when given.
std::string objText(const std::vector<V3>& verts, const std::vector<std::vector<int>>& faces,
                    const std::string& extra = "");

// The six faces of an axis-aligned box, wound counterclockwise seen from outside, as OBJ
// lines after `first` vertices (vertex lines, then face lines with usemtl when material is
// not empty).
std::string objBox(V3 centre, double half, int first, const std::string& material = "");

// The corpus of real models (assimp-testmodels), or "" where it is not installed.
std::string corpusDir();

class Mesh2pac : public ToolTest {
 protected:
  RunResult mesh2pac(const std::vector<std::string>& args, const Env& env = {}, const std::string& input = "") const {
    return run("mesh2pac", args, env, input);
  }
};

}  // namespace meshtest
