// The scene vertex: which values of a vertex hold its position and its normal, and their
// reading and writing, for every program that makes or reads vertex lists.
//
// The values of a vertex are, in order, x, y, nx, ny, z, nz: the position is values 0, 1 and 4
// (VX, VY, VZ), the normal values 2, 3 and 5 (VNX, VNY, VNZ). A vertex needs 5 values for its
// position (VERT_POS_VARS) and 6 for its normal too (VERT_VARS); values beyond the sixth are
// carried and never read here. A light's vertex holds a positional light's position in the
// position's values and a directional light's direction in the normal's (LightList.h).
//
// Two ways in, both inline and without allocation:
//   - float lists (type VL_FLOAT, varSize 4), the form the shadow generator works in and the
//     one importers write: floatVert gives a vertex's values, vertPos, vertNormal and setVert
//     read and write them as Vec3f;
//   - lists of any numeric form whose values fit it (vertNumeric): vertValue gives one value
//     as a double, vertPosAt and vertNormalAt a vertex's position and normal as Vec3d.
// Neither checks a vertex index or the list's value count: the readers of polygon and light
// lists check indices against their vertex list, and each user checks numVars once per list.
//
// A new float list of n full vertices:
//   VertList* vl = newVertList(n, VERT_VARS, 4, VL_FLOAT, 0);
//   for (int i = 0; i < n; ++i) setVert(floatVert(vl, i), pos[i], normal[i]);
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/VertList.h"

enum VertValue : int { VX = 0, VY = 1, VNX = 2, VNY = 3, VZ = 4, VNZ = 5 };
constexpr int VERT_POS_VARS = 5;  // values a vertex needs for its position
constexpr int VERT_VARS = 6;      // values a vertex needs for its position and normal

struct Vec3f {
  float x, y, z;
};
struct Vec3d {
  double x, y, z;
};

// Float lists. The first value of vertex i of a float list.
inline float* floatVert(VertList* vl, int i) {
  return vertFloats(vl) + static_cast<ptrdiff_t>(i) * vl->numVars;
}
inline const float* floatVert(const VertList* vl, int i) {
  return static_cast<const float*>(vl->data) + static_cast<ptrdiff_t>(i) * vl->numVars;
}

// The position and the normal of the vertex whose values start at v.
inline Vec3f vertPos(const float* v) { return {v[VX], v[VY], v[VZ]}; }
inline Vec3f vertNormal(const float* v) { return {v[VNX], v[VNY], v[VNZ]}; }
// Writes all six values of the vertex at v.
inline void setVert(float* v, Vec3f pos, Vec3f normal) {
  v[VX] = pos.x;
  v[VY] = pos.y;
  v[VNX] = normal.x;
  v[VNY] = normal.y;
  v[VZ] = pos.z;
  v[VNZ] = normal.z;
}

// Any numeric form. Whether the list's values are numbers of its form (16.16 fixed point or
// float of 4 bytes, 16-bit integers of 2): only then can they be read as numbers. Lists of
// another type or width keep the bytes of their file.
inline bool vertNumeric(const VertList* vl) {
  switch (vl->type) {
    case VL_FIXED:
    case VL_FLOAT:
      return vl->varSize == 4;
    case VL_SHORT:
      return vl->varSize == 2;
    default:
      return false;
  }
}

// Value k of vertex i as a number, exactly (every value of the three forms is a double);
// the list must be vertNumeric.
inline double vertValue(const VertList* vl, int i, int k) {
  const ptrdiff_t at = static_cast<ptrdiff_t>(i) * vl->numVars + k;
  switch (vl->type) {
    case VL_FIXED:
      return static_cast<const int32_t*>(vl->data)[at] / 65536.0;
    case VL_SHORT:
      return static_cast<const int16_t*>(vl->data)[at];
    default:
      return static_cast<const float*>(vl->data)[at];
  }
}

// The position (the list must have VERT_POS_VARS values a vertex) and the normal (VERT_VARS)
// of vertex i.
inline Vec3d vertPosAt(const VertList* vl, int i) { return {vertValue(vl, i, VX), vertValue(vl, i, VY), vertValue(vl, i, VZ)}; }
inline Vec3d vertNormalAt(const VertList* vl, int i) {
  return {vertValue(vl, i, VNX), vertValue(vl, i, VNY), vertValue(vl, i, VNZ)};
}
