// A ray cast against triangles, independent of the programs, for checking the shadows in their
// pictures: the projection pac2pic makes its pictures with (to find the ray of a pixel), a
// triangle test, and a bounding volume hierarchy for scenes of many triangles.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace raycast {

using V3 = std::array<double, 3>;

struct Tri {
  V3 a, b, c;
};

// The picture's projection, as pac2pic makes it.
struct View {
  int xRes = 320, yRes = 240;
  double fov = 60;
  double focal() const;
  // The pixel whose centre is nearest the projection of p: column, row from the top.
  std::array<int, 2> pixelOf(const std::array<float, 3>& p) const;
  // The direction from the eye through the centre of a pixel (z = 1).
  V3 rayOf(int col, int row) const;
};

// The distance along d (in multiples of d) from o to t, beyond a small margin, or none.
std::optional<double> hitTriangle(const V3& o, const V3& d, const Tri& t);

// The distance to the nearest of the triangles hit, by trying each.
std::optional<double> castRay(const V3& o, const V3& d, const std::vector<Tri>& tris);

// The same over a hierarchy of boxes, for many triangles.
class Bvh {
 public:
  explicit Bvh(std::vector<Tri> tris);
  // The nearest hit and, in *which, the index of its triangle in the order given.
  std::optional<double> nearest(const V3& o, const V3& d, int* which = nullptr) const;
  // Whether a triangle is hit nearer than tMax.
  bool blocked(const V3& o, const V3& d, double tMax) const;
  const std::vector<Tri>& triangles() const { return tris_; }

 private:
  struct Node {
    V3 lo, hi;
    int32_t first, count;  // a leaf's triangles in order_; an inner node's children follow it
    int32_t right;         // an inner node's second child
  };
  int32_t build(int32_t first, int32_t count);
  std::vector<Tri> tris_;
  std::vector<int32_t> order_;
  std::vector<Node> nodes_;
};

// A picture's shadow states against those the ray cast expects, pixel by pixel, top row
// first: -1 where nothing is compared, 0 lit, 1 in shadow.
struct ShadowTally {
  int compared = 0;     // pixels compared
  int shadowed = 0;     // of those, expected in shadow
  int edgeMisses = 0;   // differing within a pixel of an edge: a neighbour expected otherwise,
                        // or not compared (neighbours beyond the picture do not count)
  int misses = 0;       // differing elsewhere
  int wronglyDark = 0;  // of the misses, in shadow in the picture
};
// onMiss, when given, gets the column and row of each miss.
ShadowTally compareShadows(const std::vector<int>& expected, const std::vector<int>& got, int w, int h,
                           const std::function<void(int, int)>& onMiss = nullptr);

}  // namespace raycast
