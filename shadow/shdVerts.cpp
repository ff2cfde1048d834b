// Vertex lists read as floats: the list itself, or a converted copy.
#include "shadow/shdVerts.h"

#include <cstring>

#include "runtime/Error.h"
#include "shadow/shdMath.h"

VertList* floatVertList(VertList* vl, const char* who) {
  // Readers index values 0 to 5 of each vertex, so with 5 values nz would come from the next
  // vertex.
  if (vl->numVars < VERT_VARS) {
    Error("%s: vertex list of %d values a vertex, fewer than 6\n", who, vl->numVars);
    return nullptr;
  }
  if (vl->type == VL_FLOAT && vl->varSize == 4) return takeObj(vl);
  // The copy keeps the source's type and value size, so the raw bytes fit it; only then is it
  // converted, leaving vl untouched.
  VertList* copy = takeObj(newVertList(vl->numVerts, vl->numVars, vl->varSize, vl->type, vl->flags));
  if (vl->numVerts > 0) memcpy(copy->data, vl->data, static_cast<size_t>(getVertListSize(vl)));
  // A conversion that succeeds must still leave 4-byte values, because callers step through the
  // data as float.
  if (convVertList(copy, VL_FLOAT) || copy->varSize != 4) {
    Error("%s: vertex list of type %d cannot be read as floats\n", who, vl->type);
    dropObj(copy);
    return nullptr;
  }
  return copy;
}
