// Points and directions of the shadow generator: three single-precision floats (Vec3f, which the
// scene library's vertex layout reads and writes), and the few operations on them, each rounded
// to single precision after every step in the order written here, so that every module computes
// the same bits from the same inputs. The operations are static: each file of the library has
// its own copy, compiled with its options (no fused multiply-add), whatever another target that
// includes this header is compiled with.
#pragma once

#include <cstdint>

#include "scene/Vertex.h"

static inline Vec3f vsub(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
static inline Vec3f vscale(Vec3f a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// Each component divided by s. The three quotients are made by one packed division, whose every
// lane rounds as the single division does: the same bits, at a third of the divisions' time.
static inline Vec3f vdiv(Vec3f a, float s) {
  typedef float Lanes __attribute__((vector_size(16)));
  const Lanes q = Lanes{a.x, a.y, a.z, 1.0f} / Lanes{s, s, s, s};
  return {q[0], q[1], q[2]};
}
static inline float vdot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static inline Vec3f vcross(Vec3f a, Vec3f b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// All three are finite numbers.
static inline bool finitePoint(Vec3f a) {
  return a.x - a.x == 0.0f && a.y - a.y == 0.0f && a.z - a.z == 0.0f;  // inf - inf and NaN are NaN
}
// Exact equality of all three; -0.0 equals 0.0, a NaN equals nothing.
static inline bool vequal(Vec3f a, Vec3f b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The terms that a pair of consecutive vertices i, j adds to a polygon's normal by Newell's
// method.
static inline Vec3f newellTerm(Vec3f i, Vec3f j) {
  return {(i.y - j.y) * (i.z + j.z), (i.z - j.z) * (i.x + j.x), (i.x - j.x) * (i.y + j.y)};
}
static inline void vaccum(Vec3f* sum, Vec3f a) {
  sum->x += a.x;
  sum->y += a.y;
  sum->z += a.z;
}
