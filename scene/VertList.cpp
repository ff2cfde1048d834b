// Vertex lists: construction and size.
#include "scene/VertList.h"

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/listCount.h"

namespace {

// Adapter with the signature freeMth needs; newVertList installs it in each list.
void freeVertListMth(Object* obj) { freeVertList(static_cast<VertList*>(obj)); }

constexpr int64_t VL_MAX_BYTES = 4294967295LL;

}  // namespace

VertList* newVertList(int numVerts, int numVars, int varSize, int type, int flags) {
  // The counts are 16-bit fields.
  if (numVerts < 0 || numVars < 1 || varSize < 1 || numVerts > LIST_COUNT_MAX || numVars > INT16_MAX ||
      varSize > INT16_MAX) {
    Error("newVertList: illegal numVerts (%d), numVars (%d), or varSize (%d)\n", numVerts, numVars, varSize);
    return nullptr;
  }
  // Widening the first factor makes the whole product 64-bit. With numVars and varSize both 32767,
  // 4 vertices give 4294705156 bytes and pass, while 5 exceed the limit.
  int64_t size = static_cast<int64_t>(numVerts) * numVars * varSize;
  if (size > VL_MAX_BYTES) {
    Error("newVertList: list too big (%ld bytes)\n", static_cast<long>(size));
    return nullptr;
  }
  VertList* vl = static_cast<VertList*>(newObject(sizeof(VertList)));
  vl->freeMth = freeVertListMth;
  vl->type = static_cast<int16_t>(type);
  // The flag is only ever added: a caller's own VL_FEWVARS stays set even with more than 4 values.
  vl->flags = static_cast<int16_t>(numVars <= 4 ? flags | VL_FEWVARS : flags);
  vl->numVerts = static_cast<int16_t>(numVerts);
  vl->numVars = static_cast<int16_t>(numVars);
  vl->varSize = static_cast<int16_t>(varSize);
  // An empty list owns no buffer, which is why freeVertList tests data first.
  vl->data = numVerts > 0 ? getLBytes(static_cast<uint64_t>(size)) : nullptr;
  vl->auxFloats[0] = vl->auxFloats[1] = vl->auxFloats[2] = 0.0f;
  return vl;
}

void freeVertList(VertList* vl) {
  if (vl->data) freeBytes(vl->data);
  freeObject(vl);
}

// Follows the current varSize: 10 vertices of 6 floats give 240 bytes, and 120 once convVertList
// has made them VL_SHORT.
int64_t getVertListSize(const VertList* vl) { return static_cast<int64_t>(vl->numVerts) * vl->numVars * vl->varSize; }
