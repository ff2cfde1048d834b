// The shared part of pac2pic's end-to-end tests.
#include "tests/tools/pac2pic/Pac2picTest.h"

#include <cmath>

namespace pictest {

// Takes the two in-plane axes in cyclic order after the normal's, because u x w then points along
// the positive axis. For n = (0, 1, 0) that gives u = z and w = x, so the half sizes swap to keep
// h1 on x.
Face axisRect(Vec3 c, Vec3 n, float h1, float h2) {
  // The two axes other than the normal's, ordered so that first x second points along n.
  int axis = 0;
  // Exactly one component of n should be non-zero: with several, the last one wins.
  for (int k = 0; k < 3; ++k)
    if (n[static_cast<size_t>(k)] != 0) axis = k;
  const float sign = n[static_cast<size_t>(axis)];
  size_t u = static_cast<size_t>((axis + 1) % 3), w = static_cast<size_t>((axis + 2) % 3);
  float hu = h1, hw = h2;
  if (u > w) std::swap(hu, hw);  // h1 and h2 go with the axes in x, y, z order
  // Swapping the axes reverses their cross product, so the corners stay counterclockwise seen from
  // the negative side.
  if (sign < 0) {
    std::swap(u, w);
    std::swap(hu, hw);
  }
  Face f{{}, n};
  const float su[4] = {-1, 1, 1, -1}, sw[4] = {-1, -1, 1, 1};
  for (int k = 0; k < 4; ++k) {
    Vec3 p = c;
    p[u] += su[k] * hu;
    p[w] += sw[k] * hw;
    f.corners.push_back(p);
  }
  return f;
}

std::vector<Face> cube(Vec3 c, float h) {
  std::vector<Face> faces;
  // The order is +x, -x, +y, -y, +z, -z. The ray cast test relies on it when it erases index 2 to
  // take off the lid.
  for (size_t axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      Vec3 n{0, 0, 0}, centre = c;
      n[axis] = sign;
      centre[axis] += sign * h;
      faces.push_back(axisRect(centre, n, h, h));
    }
  return faces;
}

void addFaces(SceneBuilder& b, const Shader& shader, const std::vector<Face>& faces, bool indexed) {
  std::vector<double> values;
  Polys polys;
  int first = 0;
  if (indexed) {
    int vertex = 0;
    for (const Face& f : faces) {
      // The start is the size of vertNums before this face adds to it. For two squares the starts
      // are 0 and 5, while their vertices start at 0 and 4.
      polys.polys.push_back(Poly{static_cast<int>(polys.polys.size()), 0, static_cast<int>(f.corners.size() + 1),
                                 static_cast<int>(polys.vertNums.size())});
      for (size_t k = 0; k < f.corners.size(); ++k) {
        auto v = vertex6(f.corners[k], f.normal);
        values.insert(values.end(), v.begin(), v.end());
        polys.vertNums.push_back(vertex + static_cast<int>(k));
      }
      // Closes the polygon by repeating a number, so no fifth vertex is stored.
      polys.vertNums.push_back(vertex);
      vertex += static_cast<int>(f.corners.size());
    }
    b.attrs({shader}).verts({.values = values}).indexed(polys);
    return;
  }
  for (const Face& f : faces) {
    std::vector<Vec3> ring = f.corners;
    // Without vertex numbers the closing corner is stored again, so a square takes five vertices.
    // A face needs at least one corner here.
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

void addLights(SceneBuilder& b, const std::vector<LightSpec>& lights) {
  std::vector<double> values;
  std::vector<Desc> attrs(lights.size(), Desc{LightAttr{}});
  Lights ll;
  for (size_t i = 0; i < lights.size(); ++i) {
    const LightSpec& l = lights[i];
    // A position goes in the vertex's point and a direction in its normal; the other half stays
    // zero.
    auto v = l.flags ? vertex6(l.v, {0, 0, 0}) : vertex6({0, 0, 0}, l.v);
    values.insert(values.end(), v.begin(), v.end());
    std::get<LightAttr>(attrs[i]).color = l.color;
    ll.lights.push_back(Light{.flags = l.flags, .attrIdx = static_cast<int>(i), .vertIdx = static_cast<int>(i)});
  }
  b.attrs(attrs).verts({.values = values}).lights(ll);
}

std::vector<Tri> triangles(const std::vector<Face>& faces) {
  std::vector<Tri> tris;
  auto d = [](const Vec3& v) { return std::array<double, 3>{v[0], v[1], v[2]}; };
  // Fans out from corner 0, which suits convex faces: a square gives (0, 1, 2) and (0, 2, 3).
  for (const Face& f : faces)
    for (size_t k = 1; k + 1 < f.corners.size(); ++k) tris.push_back({d(f.corners[0]), d(f.corners[k]), d(f.corners[k + 1])});
  return tris;
}

void Pac2pic::shadow(const std::string& in, const std::string& out) const {
  RunResult r = run("umbragen", {in, out});
  // A failed ASSERT returns from this function only; the calling test goes on.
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
    // Returns a picture of the expected size, so that callers can still index every pixel after
    // the failure.
    return std::vector<FixPixel>(static_cast<size_t>(v.xRes) * static_cast<size_t>(v.yRes));
  }
  return f.pixels;
}

}  // namespace pictest
