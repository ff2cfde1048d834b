// The ray cast of the picture tests.
#include "tests/support/RayCast.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace raycast {
namespace {

// Casts rays at triangles to work out what a picture should show, and compares expected shadow
// pixels with the ones obtained. View converts between pixels and rays, hitTriangle measures one
// hit, and castRay tries the triangles one by one where Bvh skips those whose boxes the ray
// misses. Directions are not normalised, so distances are multiples of the direction's length. The
// Bvh constructor builds the tree once; nearest and blocked then only read it.
V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 cross(const V3& a, const V3& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Whether the ray enters the box before tMax.
bool hitsBox(const V3& o, const V3& inv, const V3& lo, const V3& hi, double tMax) {
  // The interval t0 to t1 is the part of the ray inside the slabs so far. A box from z = 4 to 6,
  // seen from the origin along +z, leaves 4 to 6; with tMax 3 it becomes 4 to 3, a miss.
  double t0 = 0.0, t1 = tMax;
  for (int k = 0; k < 3; ++k) {
    double a = (lo[k] - o[k]) * inv[k], b = (hi[k] - o[k]) * inv[k];
    // With a negative direction the ray meets the hi face first.
    if (a > b) std::swap(a, b);
    // A ray parallel to a slab and on its face gives NaN: it counts as inside.
    if (a > t0) t0 = a;
    if (b < t1) t1 = b;
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

// fov is the full horizontal angle in degrees, so dividing by 360 gives half of it in radians. 200
// pixels at 90 degrees give a focal length of 100 pixels.
double View::focal() const { return (xRes / 2.0) / std::tan(fov * M_PI / 360.0); }

// Rows grow downwards, hence the minus for y. With a 200 x 200 picture and focal length 100, the
// point (1, 1, 2) lands at column 150, row 50. p[2] must not be zero. floor puts a point just left
// of the picture in column -1, where a cast alone would give 0.
std::array<int, 2> View::pixelOf(const std::array<float, 3>& p) const {
  const double sx = xRes / 2.0 + focal() * p[0] / p[2], sy = yRes / 2.0 - focal() * p[1] / p[2];
  return {static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy))};
}

// The ray goes through the pixel's centre, and its z of 1 makes a hit distance from the eye equal
// to the depth.
V3 View::rayOf(int col, int row) const {
  return {(col + 0.5 - xRes / 2.0) / focal(), (yRes / 2.0 - (row + 0.5)) / focal(), 1.0};
}

std::optional<double> hitTriangle(const V3& o, const V3& d, const Tri& t) {
  // Moeller and Trumbore.
  const V3 e1 = sub(t.b, t.a), e2 = sub(t.c, t.a);
  const V3 p = cross(d, e2);
  const double det = dot(e1, p);
  // The limit scales with the edge and direction lengths, so the test for a ray nearly parallel to
  // the triangle does not depend on the scene's size. Only the magnitude counts, so both sides of
  // a triangle can be hit.
  if (std::fabs(det) < 1e-12 * std::sqrt(dot(e1, e1) * dot(e2, e2) * dot(d, d))) return std::nullopt;
  const V3 s = sub(o, t.a);
  const double u = dot(s, p) / det;
  if (u < 0 || u > 1) return std::nullopt;
  const V3 q = cross(s, e1);
  const double v = dot(d, q) / det;
  if (v < 0 || u + v > 1) return std::nullopt;
  const double dist = dot(e2, q) / det;
  // The small minimum stops a ray that starts on a triangle from hitting it at once.
  if (dist > 1e-6) return dist;
  return std::nullopt;
}

std::optional<double> castRay(const V3& o, const V3& d, const std::vector<Tri>& tris) {
  std::optional<double> best;
  for (const Tri& t : tris) {
    const auto h = hitTriangle(o, d, t);
    if (h && (!best || *h < *best)) best = h;
  }
  return best;
}

Bvh::Bvh(std::vector<Tri> tris) : tris_(std::move(tris)) {
  order_.resize(tris_.size());
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int32_t>(i);
  nodes_.reserve(2 * tris_.size() + 1);
  if (!tris_.empty()) build(0, static_cast<int32_t>(tris_.size()));
}

// Returns the index of the node for order_[first] up to first + count. The node is stored before
// its children, so its left child is always the next node and only the right index needs keeping.
int32_t Bvh::build(int32_t first, int32_t count) {
  const double inf = std::numeric_limits<double>::infinity();
  Node n{{inf, inf, inf}, {-inf, -inf, -inf}, first, count, -1};
  V3 clo{inf, inf, inf}, chi{-inf, -inf, -inf};
  auto centre = [&](int32_t i, int k) {
    const Tri& t = tris_[static_cast<size_t>(i)];
    return (t.a[static_cast<size_t>(k)] + t.b[static_cast<size_t>(k)] + t.c[static_cast<size_t>(k)]) / 3.0;
  };
  for (int32_t i = first; i < first + count; ++i) {
    const Tri& t = tris_[static_cast<size_t>(order_[static_cast<size_t>(i)])];
    for (size_t k = 0; k < 3; ++k) {
      n.lo[k] = std::min({n.lo[k], t.a[k], t.b[k], t.c[k]});
      n.hi[k] = std::max({n.hi[k], t.a[k], t.b[k], t.c[k]});
      const double c = centre(order_[static_cast<size_t>(i)], static_cast<int>(k));
      clo[k] = std::min(clo[k], c);
      chi[k] = std::max(chi[k], c);
    }
  }
  const int32_t at = static_cast<int32_t>(nodes_.size());
  nodes_.push_back(n);
  if (count <= 4) return at;
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (chi[static_cast<size_t>(k)] - clo[static_cast<size_t>(k)] > chi[static_cast<size_t>(axis)] - clo[static_cast<size_t>(axis)]) axis = k;
  // Splitting by count, not by position, ends the recursion even when all centres coincide: 9
  // triangles become leaves of 4 and 5, and the 5 split again into 2 and 3.
  const int32_t half = count / 2;
  std::nth_element(order_.begin() + first, order_.begin() + first + half, order_.begin() + first + count,
                   [&](int32_t a, int32_t b) { return centre(a, axis) < centre(b, axis); });
  build(first, half);
  const int32_t right = build(first + half, count - half);
  // A count of 0 marks an inner node for the searches; leaves keep theirs above 0.
  nodes_[static_cast<size_t>(at)].count = 0;
  nodes_[static_cast<size_t>(at)].right = right;
  return at;
}

std::optional<double> Bvh::nearest(const V3& o, const V3& d, int* which) const {
  std::optional<double> best;
  if (nodes_.empty()) return best;
  const V3 inv{1.0 / d[0], 1.0 / d[1], 1.0 / d[2]};
  std::vector<int32_t> stack{0};
  while (!stack.empty()) {
    const Node& n = nodes_[static_cast<size_t>(stack.back())];
    const int32_t here = stack.back();
    stack.pop_back();
    // The best distance so far is the limit, so boxes beyond it are skipped. When nothing is hit,
    // *which stays unchanged.
    if (!hitsBox(o, inv, n.lo, n.hi, best ? *best : std::numeric_limits<double>::infinity())) continue;
    if (n.count > 0) {
      for (int32_t i = n.first; i < n.first + n.count; ++i) {
        const int32_t k = order_[static_cast<size_t>(i)];
        const auto h = hitTriangle(o, d, tris_[static_cast<size_t>(k)]);
        if (h && (!best || *h < *best)) {
          best = h;
          if (which) *which = k;
        }
      }
      continue;
    }
    stack.push_back(n.right);
    stack.push_back(here + 1);
  }
  return best;
}

// Stops at the first hit nearer than tMax, whichever it is. If d is the whole vector from o to a
// light, a tMax of 1 ends the search at the light.
bool Bvh::blocked(const V3& o, const V3& d, double tMax) const {
  if (nodes_.empty()) return false;
  const V3 inv{1.0 / d[0], 1.0 / d[1], 1.0 / d[2]};
  std::vector<int32_t> stack{0};
  while (!stack.empty()) {
    const int32_t here = stack.back();
    const Node& n = nodes_[static_cast<size_t>(here)];
    stack.pop_back();
    if (!hitsBox(o, inv, n.lo, n.hi, tMax)) continue;
    if (n.count > 0) {
      for (int32_t i = n.first; i < n.first + n.count; ++i) {
        const auto h = hitTriangle(o, d, tris_[static_cast<size_t>(order_[static_cast<size_t>(i)])]);
        if (h && *h < tMax) return true;
      }
      continue;
    }
    stack.push_back(n.right);
    stack.push_back(here + 1);
  }
  return false;
}

ShadowTally compareShadows(const std::vector<int>& expected, const std::vector<int>& got, int w, int h,
                           const std::function<void(int, int)>& onMiss) {
  auto at = [&](int col, int row) { return expected[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)]; };
  // A pixel is on an edge when one of its up to eight neighbours inside the picture has another
  // expected value, a negative one included.
  auto onEdge = [&](int col, int row) {
    const int here = at(col, row);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int c = col + dx, r = row + dy;
        if (c < 0 || r < 0 || c >= w || r >= h) continue;
        if (at(c, r) != here) return true;
      }
    return false;
  };
  ShadowTally t;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const size_t i = static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col);
      // Negative expected values are left out of the tally; the others are added up as 0 or 1.
      if (expected[i] < 0) continue;
      ++t.compared;
      t.shadowed += expected[i];
      if (expected[i] == got[i]) continue;
      if (onEdge(col, row)) {
        ++t.edgeMisses;
        continue;
      }
      ++t.misses;
      // Here the two values differ, so a got of 1 is a pixel dark where light was expected.
      t.wronglyDark += got[i];
      if (onMiss) onMiss(col, row);
    }
  return t;
}

}  // namespace raycast
