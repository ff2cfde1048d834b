// The view: framing and the map into the viewer's coordinates.
#include "tools/mesh2pac/View.h"

#include <cmath>
#include <limits>

#include "runtime/Error.h"

namespace {

// Calls f(p) for every face corner of every instance, in the model's coordinates; counts the
// points and lines in *others.
template <class F>
void forEachCorner(const AccVector<Instance>& instances, F f, int64_t* others) {
  for (int32_t i = 0; i < instances.count; ++i) {
    const Instance& in = instances.items[i];
    forEachFace(
        in,
        [&](const unsigned* corners, unsigned n) {
          for (unsigned c = 0; c < n; ++c) f(applyPoint(in.world, toVec(in.mesh->mVertices[corners[c]])));
        },
        others);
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

Bounds modelBounds(const AccVector<Instance>& instances, Vec3d up) {
  Bounds b;
  const double inf = std::numeric_limits<double>::infinity();
  Vec3d lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  forEachCorner(instances, [&](Vec3d p) {
    if (!finite(p)) return;
    ++b.corners;
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
  }, &b.pointsLines);
  if (b.corners == 0) return b;
  b.centre = 0.5 * (lo + hi);
  b.bottom = inf;
  int64_t others = 0;
  forEachCorner(instances, [&](Vec3d p) {
    if (!finite(p)) return;
    b.radius = std::fmax(b.radius, length(p - b.centre));
    b.bottom = std::fmin(b.bottom, dot(p, up));
  }, &others);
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
