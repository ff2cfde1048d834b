// Points, directions (the scene library's Vec3d) and affine maps in double precision: the
// model's node transforms and the map into the viewer's coordinates are composed and applied
// in doubles, and only the results are rounded to the scene's floats.
#pragma once

#include <cmath>

#include "scene/Vertex.h"

inline Vec3d operator+(Vec3d a, Vec3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3d operator-(Vec3d a, Vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3d operator*(double s, Vec3d a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d cross(Vec3d a, Vec3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec3d a) { return std::sqrt(dot(a, a)); }
inline bool finite(Vec3d a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
// a scaled to length 1; a vector of no length (or not finite) stays as it is.
inline Vec3d unit(Vec3d a) {
  const double l = length(a);
  return l > 0.0 && std::isfinite(l) ? (1.0 / l) * a : a;
}

// p -> L p + t, with L the 3 x 3 part.
struct Affine {
  double m[3][4];
};

inline Affine identityAffine() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}; }

inline Vec3d applyPoint(const Affine& a, Vec3d p) {
  return {a.m[0][0] * p.x + a.m[0][1] * p.y + a.m[0][2] * p.z + a.m[0][3],
          a.m[1][0] * p.x + a.m[1][1] * p.y + a.m[1][2] * p.z + a.m[1][3],
          a.m[2][0] * p.x + a.m[2][1] * p.y + a.m[2][2] * p.z + a.m[2][3]};
}
// The linear part alone.
inline Vec3d applyLinear(const Affine& a, Vec3d d) {
  return {a.m[0][0] * d.x + a.m[0][1] * d.y + a.m[0][2] * d.z, a.m[1][0] * d.x + a.m[1][1] * d.y + a.m[1][2] * d.z,
          a.m[2][0] * d.x + a.m[2][1] * d.y + a.m[2][2] * d.z};
}

// a after b: p -> a(b(p)).
inline Affine compose(const Affine& a, const Affine& b) {
  Affine r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = j == 3 ? a.m[i][3] : 0.0;
      for (int k = 0; k < 3; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

inline double linearDet(const Affine& a) {
  const auto& m = a.m;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The map of normals under a: the cofactors of its linear part (the inverse transpose times the
// determinant), turned so that a normal keeps pointing to the side it pointed to. Defined for a
// part that flattens space too; normals are made unit length after it.
inline Affine normalMap(const Affine& a) {
  const auto& m = a.m;
  const double s = linearDet(a) < 0.0 ? -1.0 : 1.0;
  Affine n{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      n.m[i][j] = s * (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]);
    }
  }
  return n;
}
