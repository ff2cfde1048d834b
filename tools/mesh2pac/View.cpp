// The view: framing and the map into the viewer's coordinates.
#include "tools/mesh2pac/View.h"

#include <cmath>
#include <limits>

#include "runtime/Error.h"

namespace {

// Calls f(p) for every vertex of every instance that its faces use, in the model's coordinates;
// counts the points and lines in *others.
template <class F>
void forEachCorner(const AccVector<Instance>& instances, VertexMarks& marks, F f, int64_t* others) {
  for (int32_t i = 0; i < instances.count; ++i) {
    const Instance& in = instances.items[i];
    forEachFaceVertex(
        in, marks, [&](unsigned v) { f(applyPoint(in.world, toVec(in.mesh->mVertices[v]))); }, others);
  }
}

// The rotation that takes +y to u by the shortest way, applied to v; for u = -y, the half turn
// about x.
Vec3d turnFromY(Vec3d u, Vec3d v) {
  const Vec3d y{0, 1, 0};
  const double c = dot(y, u);
  if (c < -1.0 + 1e-12) return {v.x, -v.y, -v.z};
  const Vec3d k = cross(y, u);
  // Rodrigues' formula with sin * axis = k and cos = c.
  return v + cross(k, v) + (1.0 / (1.0 + c)) * cross(k, cross(k, v));
}

}  // namespace

Vec3d requestedUp(const ViewRequest& req) { return req.hasUp ? unit(req.up) : Vec3d{0, 1, 0}; }

Bounds modelBounds(const AccVector<Instance>& instances, uint32_t maxVerts, Vec3d up) {
  Bounds b;
  const double inf = std::numeric_limits<double>::infinity();
  Vec3d lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  VertexMarks marks;
  initMarks(marks, maxVerts);
  forEachCorner(
      instances, marks,
      [&](Vec3d p) {
        if (!finite(p)) return;
        ++b.corners;
        lo = {p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z};
        hi = {p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z};
      },
      &b.pointsLines);
  if (b.corners > 0) {
    b.centre = 0.5 * (lo + hi);
    b.bottom = inf;
    int64_t others = 0;
    forEachCorner(
        instances, marks,
        [&](Vec3d p) {
          if (!finite(p)) return;
          const double d = length(p - b.centre), h = dot(p, up);
          if (d > b.radius) b.radius = d;
          if (h < b.bottom) b.bottom = h;
        },
        &others);
  }
  freeMarks(marks);
  return b;
}

View makeView(const ViewRequest& req, const Bounds& b) {
  View v;
  v.up = requestedUp(req);
  v.at = req.hasAt ? req.at : b.centre;
  if (req.hasEye) {
    v.eye = req.eye;
  } else {
    const double halfField = std::atan(std::tan(M_PI / 6) * 480.0 / 640.0);
    const double elevation = 20.0 * M_PI / 180.0;
    const double radius = b.radius > 0.0 ? b.radius : 1.0;
    const double distance = radius / std::sin(halfField) + length(v.at - b.centre);
    const Vec3d front = turnFromY(v.up, {0, 0, 1});
    v.eye = v.at + distance * (std::cos(elevation) * front + std::sin(elevation) * v.up);
  }
  const Vec3d sight = v.at - v.eye;
  const double dist = length(sight);
  if (!(dist > 0.0) || !std::isfinite(dist)) {
    Error("mesh2pac: the eye and the look-at point are the same point\n");
    ourExit(EXIT_GEOMETRY);
  }
  const Vec3d f = (1.0 / dist) * sight;
  const Vec3d side = cross(f, v.up);
  if (!(length(side) > 1e-9)) {
    Error("mesh2pac: the up vector lies along the line of sight\n");
    ourExit(EXIT_GEOMETRY);
  }
  const Vec3d r = unit(side);
  const Vec3d u = cross(r, f);
  const Vec3d rows[3] = {r, u, f};
  for (int i = 0; i < 3; ++i) {
    v.toViewer.m[i][0] = rows[i].x;
    v.toViewer.m[i][1] = rows[i].y;
    v.toViewer.m[i][2] = rows[i].z;
    v.toViewer.m[i][3] = -dot(rows[i], v.eye);
  }
  return v;
}
