// Polygon lists: construction, freeing and binding.
#include "scene/PolyList.h"

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/LastWritten.h"
#include "scene/listCount.h"

namespace {

// Makes simple and indexed polygon lists, which share their base fields through initPolyList and
// releasePolyList and differ in the vertex number array of the indexed kind. Each constructor
// installs the free method of its own kind, so dropping the last reference also frees that array.
// A list is bound with bindListsToPL before polyAttrsResolve looks up its attributes.
void freeSimpleMth(Object* obj) { freeSimplePolys(static_cast<SimplePolys*>(obj)); }
void freeIndexMth(Object* obj) { freeIndexPolys(static_cast<IndexPolys*>(obj)); }

void initPolyList(PolyList* pl, int16_t type, int numPolys, int auxCount, int flags) {
  pl->type = type;
  pl->flags = static_cast<int16_t>(flags);
  // The three list pointers start null because binding and freeing drop whatever they hold.
  pl->attrList = nullptr;
  pl->vertList = nullptr;
  pl->numPolys = static_cast<int16_t>(numPolys);
  pl->auxCount = static_cast<int16_t>(auxCount);
  pl->auxValue = 0;
  pl->facetArray = nullptr;
  pl->polys =
      numPolys > 0 ? static_cast<PolyDesc*>(getLBytes(static_cast<uint64_t>(numPolys) * sizeof(PolyDesc))) : nullptr;
}

// The fields are left pointing at what was released, so the caller must free the list itself
// straight afterwards.
void releasePolyList(PolyList* pl) {
  dropObj(pl->attrList);
  dropObj(pl->vertList);
  dropObj(pl->facetArray);
  if (pl->polys) freeBytes(pl->polys);
}

}  // namespace

SimplePolys* newSimplePolys(int numPolys, int auxCount, int flags) {
  if (numPolys < 0 || numPolys > LIST_COUNT_MAX) {
    Error("newSimplePolys: illegal numPolys (%d)\n", numPolys);
    return nullptr;
  }
  SimplePolys* pl = static_cast<SimplePolys*>(newObject(sizeof(SimplePolys)));
  pl->freeMth = freeSimpleMth;
  initPolyList(pl, PL_SIMPLE, numPolys, auxCount, flags);
  return pl;
}

IndexPolys* newIndexPolys(int numPolys, int numVertNums, int auxCount, int flags) {
  if (numPolys < 0 || numPolys > LIST_COUNT_MAX) {
    Error("newIndexPolys: illegal numPolys (%d)\n", numPolys);
    return nullptr;
  }
  // Both counts are checked before newObject, so a refusal has nothing to release.
  if (numVertNums < 0 || numVertNums > LIST_COUNT_MAX) {
    Error("newIndexPolys: illegal numVertNums (%d)\n", numVertNums);
    return nullptr;
  }
  IndexPolys* pl = static_cast<IndexPolys*>(newObject(sizeof(IndexPolys)));
  pl->freeMth = freeIndexMth;
  initPolyList(pl, PL_INDEXED, numPolys, auxCount, flags);
  pl->numVertNums = static_cast<int16_t>(numVertNums);
  // Each vertex number takes 2 bytes, so 6 of them need 12.
  pl->vertNums = numVertNums > 0 ? static_cast<int16_t*>(getLBytes(static_cast<uint64_t>(numVertNums) * 2)) : nullptr;
  return pl;
}

void freeSimplePolys(SimplePolys* pl) {
  releasePolyList(pl);
  freeObject(pl);
}

void freeIndexPolys(IndexPolys* pl) {
  releasePolyList(pl);
  if (pl->vertNums) freeBytes(pl->vertNums);
  freeObject(pl);
}

int bindListsToPL(PolyList* pl, AttrList* al, VertList* vl, HomArray* facets) {
  if (!al) {
    Error("bindListsToPL: NULL attribute list\n");
    return 1;
  }
  scene::rebind(pl->attrList, al);
  // Returning here leaves the earlier vertex list and facet array bound beside the new attribute
  // list.
  if (!vl) {
    Error("bindListsToPL: NULL vertex list\n");
    return 1;
  }
  scene::rebind(pl->vertList, vl);
  // Null facets still go through rebind, which releases a facet array bound earlier.
  scene::rebind(pl->facetArray, facets);
  return 0;
}

// Stops at the first polygon that fails; a list without polygons passes. An index of 5 or -2 goes
// to attrChainResolves, and the facet array is handed over for the indices of -2 and below.
bool polyAttrsResolve(PolyList* pl) {
  for (int i = 0; i < pl->numPolys; ++i) {
    const int a = pl->polys[i].attrIdx;
    // -1 ends a chain, but a polygon must have an attribute: it is refused as the entry lookup
    // refuses it.
    if (a == -1 ? !getEntryByIndex(pl->attrList, a) : !attrChainResolves(pl->attrList, pl->facetArray, a))
      return false;
  }
  return true;
}
