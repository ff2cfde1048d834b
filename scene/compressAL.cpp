// Compressing an attribute list: dropping the attributes not kept and merging identical ones.
#include <cstring>

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/AttrList.h"
#include "scene/newIndices.h"

AttrList* compressAL(AttrList* al, const uint8_t* keep, int16_t* map) {
  if (!al) {
    Error("compressAL: NULL AttrList!\n");
    return nullptr;
  }
  const int n = al->numAttrs;
  // Returning al itself tells callers that nothing was renumbered; they compare the pointers and
  // then leave map unread.
  if (n == 0) return al;
  uint8_t* marks = static_cast<uint8_t*>(getBytes(static_cast<size_t>(n)));
  const int next = scene::newIndices(
      n, keep,
      [al](int32_t i) {
        const AttrDesc* d = al->entries[i].desc;
        return d ? scene::ByteRun{d, static_cast<uint32_t>(descLength(d))} : scene::ByteRun{nullptr, 0};
      },
      map, marks);
  if (next < 0) {
    freeBytes(marks);
    return al;
  }
  int64_t size = 0;
  // Sized up front so that all copies share one block; null descriptors take no room.
  for (int i = 0; i < n; ++i)
    if (marks[i] && al->entries[i].desc) size += descLength(al->entries[i].desc);

  AttrList* out = newAttrList(next, al->type, al->flags);
  if (size > 0) out->descBuf = static_cast<uint8_t*>(getLBytes(static_cast<uint64_t>(size)));
  // descBufLen stays 0 until the list is written.
  uint8_t* p = out->descBuf;
  for (int i = 0; i < n; ++i) {
    const AttrDesc* d = al->entries[i].desc;
    // A marked entry without a descriptor has nothing to copy, though it still counts in next.
    if (!marks[i] || !d) continue;
    int32_t len = descLength(d);
    memcpy(p, d, static_cast<size_t>(len));
    setDescFlags(p, descFlags(p) & ~DESC_SINGLE);
    int16_t link = descLink(p);
    // Links are indices into the old list: if entry 5 moved to 2, a link of 5 becomes 2. Negative
    // links, such as facet indices, and those past the end stay unchanged.
    if (descHasLink(descType(p)) && link >= 0 && link < n) setDescLink(p, map[link]);
    out->entries[map[i]].desc = p;
    p += len;
  }
  freeBytes(marks);
  return out;
}
