// Compressing an attribute list: dropping the attributes not kept and merging identical ones.
#include <cstring>

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/AttrList.h"
#include "scene/firstEqual.h"

AttrList* compressAL(AttrList* al, const uint8_t* keep, int16_t* map) {
  if (!al) {
    Error("compressAL: NULL AttrList!\n");
    return nullptr;
  }
  const int n = al->numAttrs;
  if (n == 0) return al;
  // 1: stays with a new index of its own; 2: merged into an earlier one; 0: dropped.
  uint8_t* marks = static_cast<uint8_t*>(getBytes(static_cast<size_t>(n)));
  int32_t* first = static_cast<int32_t*>(getBytes(static_cast<size_t>(n) * sizeof(int32_t)));
  for (int i = 0; i < n; ++i) marks[i] = (!keep || keep[i] == 1) ? 1 : 0;
  scene::findFirstEqual(
      n, marks,
      [al](int32_t i) {
        const AttrDesc* d = al->entries[i].desc;
        return d ? scene::ByteRun{d, static_cast<uint32_t>(descLength(d))} : scene::ByteRun{nullptr, 0};
      },
      first);

  int next = 0;
  int64_t size = 0;
  bool same = true;
  for (int i = 0; i < n; ++i) {
    map[i] = -1;
    if (marks[i] != 1) {
      same = false;
    } else if (first[i] != i) {
      map[i] = map[first[i]];
      marks[i] = 2;
      same = false;
    } else {
      map[i] = static_cast<int16_t>(next++);
      if (al->entries[i].desc) size += descLength(al->entries[i].desc);
    }
  }
  freeBytes(first);
  if (same) {
    freeBytes(marks);
    return al;
  }

  AttrList* out = newAttrList(next, al->type, al->flags);
  if (size > 0) out->descBuf = static_cast<uint8_t*>(getLBytes(static_cast<uint64_t>(size)));
  // descBufLen stays 0 until the list is written.
  uint8_t* p = out->descBuf;
  for (int i = 0; i < n; ++i) {
    const AttrDesc* d = al->entries[i].desc;
    if (marks[i] != 1 || !d) continue;
    int32_t len = descLength(d);
    memcpy(p, d, static_cast<size_t>(len));
    setDescFlags(p, descFlags(p) & ~DESC_SINGLE);
    int16_t link = descLink(p);
    if (descHasLink(descType(p)) && link >= 0 && link < n) setDescLink(p, map[link]);
    out->entries[map[i]].desc = p;
    p += len;
  }
  freeBytes(marks);
  return out;
}
