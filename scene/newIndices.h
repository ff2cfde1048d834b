// The new indices of a compressed list (attribute lists, facet arrays): the entries kept, equal
// ones merged. Equal entries are found in one pass through an open-addressing table sized once
// from their number, so a list of n entries takes time proportional to n however many of them
// are equal.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/getBytes.h"

namespace scene {

struct ByteRun {
  const uint8_t* p;  // null: an entry that equals no other
  uint32_t n;
};

// For each entry i marked 1, first[i] = the first entry j <= i marked 1 whose run (key(j)) has
// the same length and bytes; entries not marked 1 are left alone.
template <class Key>
void findFirstEqual(int32_t count, const uint8_t* marks, Key key, int32_t* first) {
  uint32_t size = 16;
  while (size < static_cast<uint32_t>(count) * 2u) size <<= 1;
  int32_t* slot = static_cast<int32_t*>(getBytes(size * sizeof(int32_t)));
  uint32_t* slotHash = static_cast<uint32_t*>(getBytes(size * sizeof(uint32_t)));
  for (uint32_t k = 0; k < size; ++k) slot[k] = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (marks[i] != 1) continue;
    ByteRun r = key(i);
    first[i] = i;
    if (!r.p) continue;
    uint32_t h = 2166136261u ^ r.n;  // FNV-1a over the length and the bytes
    for (uint32_t b = 0; b < r.n; ++b) h = (h ^ r.p[b]) * 16777619u;
    for (uint32_t k = h & (size - 1);; k = (k + 1) & (size - 1)) {
      int32_t j = slot[k];
      if (j < 0) {
        slot[k] = i;
        slotHash[k] = h;
        break;
      }
      if (slotHash[k] != h) continue;
      ByteRun o = key(j);
      if (o.n == r.n && memcmp(o.p, r.p, r.n) == 0) {
        first[i] = j;
        break;
      }
    }
  }
  freeBytes(slotHash);
  freeBytes(slot);
}

// Each entry marked 1 in keep (null: every entry) that equals no earlier kept entry gets the next
// new index, counting from 0; one equal to an earlier kept entry gets that entry's index; one not
// kept gets -1. marks[i] ends as 1 for the entries that stay as themselves, else 0. Returns the
// number of new indices, or -1 when every entry keeps its own index (none dropped or merged).
template <class Key>
int newIndices(int32_t count, const uint8_t* keep, Key key, int16_t* map, uint8_t* marks) {
  for (int32_t i = 0; i < count; ++i) marks[i] = (!keep || keep[i] == 1) ? 1 : 0;
  int32_t* first = static_cast<int32_t*>(getBytes(static_cast<size_t>(count) * sizeof(int32_t) + 1));
  findFirstEqual(count, marks, key, first);
  int next = 0;
  bool same = true;
  for (int32_t i = 0; i < count; ++i) {
    map[i] = -1;
    if (marks[i] != 1) {
      same = false;
    } else if (first[i] != i) {
      map[i] = map[first[i]];
      marks[i] = 0;
      same = false;
    } else {
      map[i] = static_cast<int16_t>(next++);
    }
  }
  freeBytes(first);
  return same ? -1 : next;
}

}  // namespace scene
