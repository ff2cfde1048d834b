// Compressing a facet array: dropping the entries not kept and merging equal ones.
#include <cstring>

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/HomArray.h"
#include "scene/newIndices.h"

namespace {

// The bytes two entries are compared by: the first 8 of kind 1, the first 18 of kind 2, the
// whole entry of any other kind; never more than the entry has. The kind lies inside the
// compared bytes, so equal bytes mean equal kinds.
uint32_t comparedBytes(const HomArray* a, const uint8_t* e) {
  uint32_t size = static_cast<uint32_t>(a->entrySize);
  uint32_t n = size;
  if (size >= FACET_MIN_ENTRY) {
    int16_t kind = facetKind(e);
    if (kind == 1)
      n = 8;
    else if (kind == 2)
      n = 18;
  }
  return n < size ? n : size;
}

}  // namespace

HomArray* compressFA(HomArray* a, const uint8_t* keep, int16_t* map) {
  if (!a) {
    Error("compressFA: NULL facet array!\n");
    return nullptr;
  }
  const int n = a->count;
  if (n == 0) return a;
  uint8_t* marks = static_cast<uint8_t*>(getBytes(static_cast<size_t>(n)));
  const int next = scene::newIndices(
      n, keep,
      [a](int32_t i) {
        const uint8_t* e = HAEntryPtr(a, i);
        return scene::ByteRun{e, comparedBytes(a, e)};
      },
      map, marks);
  if (next < 0) {
    freeBytes(marks);
    return a;
  }

  HomArray* out = newHomArray(next, a->entrySize, 1, 0);
  for (int i = 0; i < n; ++i) {
    if (!marks[i]) continue;
    uint8_t* e = HAEntryPtr(out, map[i]);
    memcpy(e, HAEntryPtr(a, i), static_cast<size_t>(a->entrySize));
    if (a->entrySize < FACET_MIN_ENTRY) continue;
    // A link to another entry follows it to its new place; -(-1 + 2) is -1 for a dropped one.
    int idx = facetAttrIdx(e);
    int k = -(idx + 2);
    if (idx <= -2 && k < n) setFacetAttrIdx(e, static_cast<int16_t>(-(map[k] + 2)));
  }
  freeBytes(marks);
  return out;
}
