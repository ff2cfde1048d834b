// The shared part of pac2pic's end-to-end tests.
#include "tests/tools/pac2pic/Pac2picTest.h"

#include <cmath>

namespace pictest {

// The axes u and w follow the normal's axis cyclically, so u cross w points along the positive
// axis; a negative normal swaps them, which turns the winding round. Exactly one component of n
// may be nonzero, since the last nonzero one decides the axis. For n = {0, 1, 0}, u is z and w is
// x, so the half sizes swap and h1 still belongs to x.
Face axisRect(Vec3 c, Vec3 n, float h1, float h2) {
  // The two axes other than the normal's, ordered so that first x second points along n.
  int axis = 0;
  for (int k = 0; k < 3; ++k)
    if (n[static_cast<size_t>(k)] != 0) axis = k;
  const float sign = n[static_cast<size_t>(axis)];
  size_t u = static_cast<size_t>((axis + 1) % 3), w = static_cast<size_t>((axis + 2) % 3);
  float hu = h1, hw = h2;
  if (u > w) std::swap(hu, hw);  // h1 and h2 go with the axes in x, y, z order
  if (sign < 0) {
    std::swap(u, w);
    std::swap(hu, hw);
  }
  Face f{{}, n};
  // In (u, w) the corners run (-,-), (+,-), (+,+), (-,+), which is counterclockwise seen from the
  // tip of u cross w.
  const float su[4] = {-1, 1, 1, -1}, sw[4] = {-1, -1, 1, 1};
  for (int k = 0; k < 4; ++k) {
    Vec3 p = c;
    p[u] += su[k] * hu;
    p[w] += sw[k] * hw;
    f.corners.push_back(p);
  }
  return f;
}

// Each face centre lies h from c along a signed axis, and axisRect gets h for both half sizes; the
// faces come in the order +x, -x, +y, -y, +z, -z.
std::vector<Face> cube(Vec3 c, float h) {
  std::vector<Face> faces;
  for (size_t axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      Vec3 n{0, 0, 0}, centre = c;
      n[axis] = sign;
      centre[axis] += sign * h;
      faces.push_back(axisRect(centre, n, h, h));
    }
  return faces;
}

// The two forms differ in where a polygon's start index points: into vertNums when indexed, into
// the vertices themselves when simple. Two squares give 8 vertices and the numbers 0 1 2 3 0 4 5 6
// 7 4 in the first form, 10 vertices in the second; either way the second polygon has count 5 and
// start 5.
void addFaces(SceneBuilder& b, const Shader& shader, const std::vector<Face>& faces, bool indexed) {
  std::vector<double> values;
  Polys polys;
  int first = 0;
  if (indexed) {
    int vertex = 0;
    for (const Face& f : faces) {
      // The start is the size of vertNums before this face's numbers are added, so the polygon
      // must be pushed ahead of the loop below.
      polys.polys.push_back(Poly{static_cast<int>(polys.polys.size()), 0, static_cast<int>(f.corners.size() + 1),
                                 static_cast<int>(polys.vertNums.size())});
      for (size_t k = 0; k < f.corners.size(); ++k) {
        auto v = vertex6(f.corners[k], f.normal);
        values.insert(values.end(), v.begin(), v.end());
        polys.vertNums.push_back(vertex + static_cast<int>(k));
      }
      // The polygon closes by repeating its first corner's number; no vertex is added, so the next
      // face's numbers go up by the corner count alone.
      polys.vertNums.push_back(vertex);
      vertex += static_cast<int>(f.corners.size());
    }
    b.attrs({shader}).verts({.values = values}).indexed(polys);
    return;
  }
  for (const Face& f : faces) {
    std::vector<Vec3> ring = f.corners;
    ring.push_back(ring.front());
    for (const Vec3& p : ring) {
      auto v = vertex6(p, f.normal);
      values.insert(values.end(), v.begin(), v.end());
    }
    polys.polys.push_back(Poly{static_cast<int>(polys.polys.size()), 0, static_cast<int>(ring.size()), first});
    first += static_cast<int>(ring.size());
  }
  b.attrs({shader}).verts({.values = values}).simple(polys);
}

// Light i uses attribute i and vertex i, so the three lists must stay in step. A position goes
// into the first three values of its vertex and a direction into the last three, the unused half
// being zero.
void addLights(SceneBuilder& b, const std::vector<LightSpec>& lights) {
  std::vector<double> values;
  // Every entry is made as a LightAttr here, which the std::get below relies on; it throws for
  // another alternative.
  std::vector<Desc> attrs(lights.size(), Desc{LightAttr{}});
  Lights ll;
  for (size_t i = 0; i < lights.size(); ++i) {
    const LightSpec& l = lights[i];
    auto v = l.flags ? vertex6(l.v, {0, 0, 0}) : vertex6({0, 0, 0}, l.v);
    values.insert(values.end(), v.begin(), v.end());
    std::get<LightAttr>(attrs[i]).color = l.color;
    ll.lights.push_back(Light{.flags = l.flags, .attrIdx = static_cast<int>(i), .vertIdx = static_cast<int>(i)});
  }
  b.attrs(attrs).verts({.values = values}).lights(ll);
}

// The focal length in pixels, from half the horizontal angle: 320 columns and 60 degrees give 160
// / tan(30) = 277.1. It scales rows as well, so pixels are square.
double View::focal() const { return (xRes / 2.0) / std::tan(fov * M_PI / 360.0); }

// Rows grow downward, hence the minus for y. The point must have a positive z to be in front of
// the eye. Rounding with floor keeps a point just left of the picture at column -1, where a plain
// cast would give 0.
std::array<int, 2> View::pixelOf(Vec3 p) const {
  const double sx = xRes / 2.0 + focal() * p[0] / p[2], sy = yRes / 2.0 - focal() * p[1] / p[2];
  return {static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy))};
}

// The inverse of pixelOf at the pixel's centre. As z is 1, a distance that castRay returns along
// this direction from the eye is also the depth z of the hit.
std::array<double, 3> View::rayOf(int col, int row) const {
  return {(col + 0.5 - xRes / 2.0) / focal(), (yRes / 2.0 - (row + 0.5)) / focal(), 1.0};
}

// Fans each face out from its corner 0, so a square gives (0, 1, 2) and (0, 2, 3). This holds for
// convex faces; one with fewer than three corners gives nothing.
std::vector<Tri> triangles(const std::vector<Face>& faces) {
  std::vector<Tri> tris;
  auto d = [](const Vec3& v) { return std::array<double, 3>{v[0], v[1], v[2]}; };
  for (const Face& f : faces)
    for (size_t k = 1; k + 1 < f.corners.size(); ++k) tris.push_back({d(f.corners[0]), d(f.corners[k]), d(f.corners[k + 1])});
  return tris;
}

// The direction is not normalised: toward a triangle at z 1000, d = {0, 0, 1} gives 1000 and {0,
// 0, 2000} gives 0.5. With d running from a point to a light, a result below 1 therefore means a
// blocker between them.
std::optional<double> castRay(const std::array<double, 3>& o, const std::array<double, 3>& d, const std::vector<Tri>& tris) {
  auto sub = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::array<double, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  };
  auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  std::optional<double> best;
  for (const Tri& t : tris) {
    // Moeller and Trumbore.
    const auto e1 = sub(t.b, t.a), e2 = sub(t.c, t.a);
    const auto p = cross(d, e2);
    const double det = dot(e1, p);
    // A determinant near zero means that the ray runs parallel to the triangle's plane, or that
    // the triangle has no area. Its sign is not looked at, so triangles are hit from both sides.
    if (std::fabs(det) < 1e-12) continue;
    const auto s = sub(o, t.a);
    const double u = dot(s, p) / det;
    if (u < 0 || u > 1) continue;
    const auto q = cross(s, e1);
    const double v = dot(d, q) / det;
    if (v < 0 || u + v > 1) continue;
    const double dist = dot(e2, q) / det;
    // The margin drops hits behind the origin and on the surface the ray starts from.
    if (dist > 1e-6 && (!best || dist < *best)) best = dist;
  }
  return best;
}

// The assertion ends this function only; a calling test goes on unless it checks for the fatal
// failure itself.
void Pac2pic::shadow(const std::string& in, const std::string& out) const {
  RunResult r = run("umbragen", {in, out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

std::vector<FixPixel> Pac2pic::picture(const std::string& name, const View& v) const {
  NativeFile f = readImage(name);
  EXPECT_EQ(f.error, "");
  EXPECT_EQ(f.format, fixfmt::RUN6);
  EXPECT_EQ(f.width, v.xRes);
  EXPECT_EQ(f.height, v.yRes);
  if (f.pixels.size() != static_cast<size_t>(v.xRes) * static_cast<size_t>(v.yRes)) {
    ADD_FAILURE() << name << " holds " << f.pixels.size() << " pixels";
    // Callers index by row and column of the view, so a blank picture of the full size keeps them
    // within bounds after the failure is recorded.
    return std::vector<FixPixel>(static_cast<size_t>(v.xRes) * static_cast<size_t>(v.yRes));
  }
  return f.pixels;
}

}  // namespace pictest
