// Attribute lists: construction, lookups by index, duplication.
#include "scene/AttrList.h"

#include <cstring>

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/HomArray.h"
#include "scene/listCount.h"

namespace {

// Builds, looks up, copies and frees lists whose descriptors lie either in one shared block or in
// allocations of their own; the DESC_SINGLE flag in each descriptor's head tells which, and
// freeing relies on it. Lookups turn an index, possibly through facet entries, into a descriptor,
// and the chain check repeats that lookup along the links.
void freeAttrListMth(Object* obj) { freeAttrList(static_cast<AttrList*>(obj)); }

}  // namespace

AttrList* newAttrList(int numAttrs, int type, int flags) {
  if (numAttrs < 0) {
    Error("newAttrList: numAttrs < 0\n");
    return nullptr;
  }
  if (numAttrs > LIST_COUNT_MAX) {
    Error("newAttrList: numAttrs > 32767 (%d)\n", numAttrs);
    return nullptr;
  }
  AttrList* al = static_cast<AttrList*>(newObject(sizeof(AttrList)));
  al->freeMth = freeAttrListMth;
  al->type = static_cast<int16_t>(type);
  al->flags = static_cast<int16_t>(flags);
  al->numAttrs = static_cast<int16_t>(numAttrs);
  al->entries = nullptr;
  al->descBufLen = 0;
  al->descBuf = nullptr;
  if (numAttrs > 0) {
    al->entries = static_cast<AttrEntry*>(getLBytes(static_cast<uint64_t>(numAttrs) * sizeof(AttrEntry)));
    // Null pointers let freeAttrList and the lookups handle entries that were never filled.
    for (int i = 0; i < numAttrs; ++i) al->entries[i] = AttrEntry{nullptr, nullptr};
  }
  return al;
}

void freeAttrList(AttrList* al) {
  for (int i = 0; i < al->numAttrs; ++i) {
    AttrEntry& e = al->entries[i];
    dropObj(e.attached);
    // Every list operation that puts a descriptor into a block clears its DESC_SINGLE flag.
    if (e.desc && (descFlags(e.desc) & DESC_SINGLE)) freeBytes(e.desc);
  }
  if (al->entries) freeBytes(al->entries);
  if (al->descBuf) freeBytes(al->descBuf);
  freeObject(al);
}

int64_t lenDescBuf(const AttrList* al) {
  int64_t n = 0;
  for (int i = 0; i < al->numAttrs; ++i) n += al->entries[i].desc ? descLength(al->entries[i].desc) : DESC_HEAD_SIZE;
  return n;
}

AttrEntry* getEntryByIndex(AttrList* al, int index) {
  if (index < 0 || index >= al->numAttrs) {
    Error("getEntryByIndex: invalid attribute index (%d)\n", index);
    return nullptr;
  }
  return &al->entries[index];
}

AttrDesc* findDescByIndex(AttrList* al, HomArray* facets, int index) {
  if (index <= -2) {
    // A chain through more entries than the array has goes round in a loop.
    for (int steps = 0; index <= -2; ++steps) {
      // Index -2 gives facet entry 0 and -5 gives entry 3; the entry's own index may again be -2
      // or below, hence the loop.
      int k = -(index + 2);
      if (!facets || k >= facets->count || facets->entrySize < FACET_MIN_ENTRY || steps >= facets->count) {
        Error("getDescByIndex: bad facetArray link\n");
        return nullptr;
      }
      index = facetAttrIdx(HAEntryPtr(facets, k));
    }
  }
  // An index of -1 skips the loop above and is refused here, so callers must stop at the end of a
  // chain themselves.
  AttrEntry* e = getEntryByIndex(al, index);
  if (!e) return nullptr;
  if (!e->desc) Error("getDescByIndex: descriptor '%d' is NULL!\n", index);
  return e->desc;
}

AttrDesc* getDescByIndex(AttrList* al, HomArray* facets, int index) {
  // Tested before the lookup because this case returns null, while a null from findDescByIndex
  // ends the run.
  if (index <= -2 && !facets) {
    Error("getDescByIndex: bad facetArray link\n");
    return nullptr;
  }
  AttrDesc* d = findDescByIndex(al, facets, index);
  if (!d) ourExit(EXIT_ATTRTYPE);
  return d;
}

bool attrChainResolves(AttrList* al, HomArray* facets, int index) {
  // A chain of more descriptors than the list has comes back to one it met before.
  for (int steps = 0; index != -1 && steps <= al->numAttrs; ++steps) {
    const AttrDesc* d = findDescByIndex(al, facets, index);
    if (!d) return false;
    index = descLink(d);
  }
  return true;
}

AttrList* dupAttrList(const AttrList* al) {
  AttrList* copy = newAttrList(al->numAttrs, al->type, al->flags);
  // Empty entries add nothing here, unlike in lenDescBuf, which counts 10 bytes for each; a list
  // with only empty entries gets no block.
  int64_t size = 0;
  for (int i = 0; i < al->numAttrs; ++i)
    if (const AttrDesc* d = al->entries[i].desc) size += descLength(d);
  if (size > 0) copy->descBuf = static_cast<uint8_t*>(getLBytes(static_cast<uint64_t>(size)));
  copy->descBufLen = static_cast<int32_t>(size);
  uint8_t* p = copy->descBuf;
  for (int i = 0; i < al->numAttrs; ++i) {
    const AttrDesc* d = al->entries[i].desc;
    if (!d) continue;
    int32_t len = descLength(d);
    memcpy(p, d, static_cast<size_t>(len));
    // The copy lies inside descBuf; with the flag still set, freeAttrList would free a pointer
    // into the block and then the block itself.
    setDescFlags(p, descFlags(p) & ~DESC_SINGLE);
    copy->entries[i].desc = p;
    p += len;
  }
  return copy;
}
