// Compressing the attributes and facets a polygon list uses.
#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/LastWritten.h"
#include "scene/PolyList.h"

namespace {

// Marks the attributes (1) and facet entries (1) each polygon reaches through its attribute
// index, facet entries and links. A chain stops at what is marked already: it was followed
// from there before, so links that go round in a loop end too.
void markUsed(PolyList* pl, uint8_t* attrMarks, uint8_t* facetMarks) {
  AttrList* al = pl->attrList;
  HomArray* fa = pl->facetArray;
  for (int i = 0; i < pl->numPolys; ++i) {
    for (int idx = pl->polys[i].attrIdx; idx != -1;) {
      if (idx <= -2) {
        int k = -(idx + 2);
        if (!fa || k >= fa->count || fa->entrySize < FACET_MIN_ENTRY) {
          Error("compressPLAL: bad facetArray link (%d)\n", idx);
          ourExit(EXIT_ATTRTYPE);
        }
        if (facetMarks[k] == 1) break;
        facetMarks[k] = 1;
        idx = facetAttrIdx(HAEntryPtr(fa, k));
      } else {
        if (idx < al->numAttrs && attrMarks[idx] == 1) break;
        const AttrDesc* d = getDescByIndex(al, nullptr, idx);  // ends the run for a bad index
        attrMarks[idx] = 1;
        idx = descLink(d);
      }
    }
  }
}

// A facet index -(k + 2) of an array of n entries, renumbered through map.
int16_t facetIndex(int16_t idx, int n, const int16_t* map) {
  int k = -(idx + 2);
  return idx <= -2 && k < n ? static_cast<int16_t>(-(map[k] + 2)) : idx;
}

// Links from descriptors into the facet array follow their entries; a list still shared with
// other users is copied first.
void renumberFacetLinks(PolyList* pl, const AttrList* shared, int n, const int16_t* map) {
  AttrList* al = pl->attrList;
  for (int pass = 0; pass < 2; ++pass) {
    bool change = false;
    for (int i = 0; i < al->numAttrs; ++i) {
      AttrDesc* d = al->entries[i].desc;
      if (!d || !descHasLink(descType(d))) continue;
      int16_t link = descLink(d);
      int16_t now = facetIndex(link, n, map);
      if (now == link) continue;
      if (pass == 0 && al == shared) {
        change = true;
        break;
      }
      setDescLink(d, now);
    }
    if (!change) return;
    AttrList* copy = dupAttrList(al);
    scene::rebind(pl->attrList, copy);
    al = copy;
  }
}

}  // namespace

int compressPLAL(PolyList* pl, int mark) {
  if (pl->type != PL_SIMPLE && pl->type != PL_INDEXED) {
    Error("compressPLAL: Bad PolyList type (%d)\n", pl->type);
    return 1;
  }
  AttrList* al = pl->attrList;
  if (!al) {
    compressAL(nullptr, nullptr, nullptr);  // its message
    return 1;
  }
  HomArray* fa = pl->facetArray;
  const int n = al->numAttrs, fn = fa ? fa->count : 0;
  uint8_t* attrMarks = static_cast<uint8_t*>(getBytes(static_cast<size_t>(n) + 1));
  uint8_t* facetMarks = static_cast<uint8_t*>(getBytes(static_cast<size_t>(fn) + 1));
  int16_t* map = static_cast<int16_t*>(getBytes((static_cast<size_t>(n) + 1) * 2));
  int16_t* faMap = static_cast<int16_t*>(getBytes((static_cast<size_t>(fn) + 1) * 2));
  for (int i = 0; i < n; ++i) attrMarks[i] = 0;
  for (int i = 0; i < fn; ++i) facetMarks[i] = 2;
  if (mark) markUsed(pl, attrMarks, facetMarks);

  AttrList* newAL = compressAL(al, mark ? attrMarks : nullptr, map);
  if (newAL != al) {
    scene::rebind(pl->attrList, newAL);
    // Indices outside the old list keep their number, so a later lookup still reports them.
    for (int i = 0; i < pl->numPolys; ++i) {
      int16_t& idx = pl->polys[i].attrIdx;
      if (idx >= 0 && idx < n) idx = map[idx];
    }
    for (int k = 0; k < fn; ++k) {
      uint8_t* e = HAEntryPtr(fa, k);
      if (fa->entrySize < FACET_MIN_ENTRY) break;
      int16_t idx = facetAttrIdx(e);
      if (idx >= 0 && idx < n) setFacetAttrIdx(e, map[idx]);
    }
  }
  if (fa) {
    HomArray* newFA = compressFA(fa, mark ? facetMarks : nullptr, faMap);
    if (newFA != fa) {
      scene::rebind(pl->facetArray, newFA);
      for (int i = 0; i < pl->numPolys; ++i) pl->polys[i].attrIdx = facetIndex(pl->polys[i].attrIdx, fn, faMap);
      renumberFacetLinks(pl, al, fn, faMap);
    }
  }
  freeBytes(faMap);
  freeBytes(map);
  freeBytes(facetMarks);
  freeBytes(attrMarks);
  return 0;
}
