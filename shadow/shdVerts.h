// Vertex lists as the shadow generator reads them: single-precision floats, at least six
// values a vertex (x, y, nx, ny, z, nz; more are passed over).
#pragma once

#include <cstdint>

#include "scene/PolyList.h"
#include "scene/VertList.h"

// The list itself when it is in float form, else a copy converted to floats (convVertList), with
// one reference held for the caller, who drops it. Null after "<who>: vertex list of %d values
// a vertex, fewer than 6\n", or after convVertList's message and "<who>: vertex list of type %d
// cannot be read as floats\n". The list the scene holds is never changed: it is written again as
// it was read.
VertList* floatVertList(VertList* vl, const char* who);

// The vertex index of a polygon's vertex k.
inline int32_t polyVertex(const PolyList* pl, const PolyDesc& d, int k) {
  return pl->type == PL_SIMPLE ? d.firstVert + k : static_cast<const IndexPolys*>(pl)->vertNums[d.firstVert + k];
}
