// Vertex lists as the shadow generator reads them: single-precision floats, at least six
// values a vertex (x, y, nx, ny, z, nz; more are passed over).
#pragma once

#include "scene/VertList.h"

// The list itself when it is in float form, else a copy converted to floats (convVertList), with
// one reference held for the caller, who drops it. Null after "<who>: vertex list of %d values
// a vertex, fewer than 6\n", or after convVertList's message and "<who>: vertex list of type %d
// cannot be read as floats\n". The list the scene holds is never changed: it is written again as
// it was read.
VertList* floatVertList(VertList* vl, const char* who);
