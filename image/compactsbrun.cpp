// Merging neighbouring runs of the same colour, in place.
#include <cstdint>
#include <cstring>

#include "image/TAVImage.h"
#include "image/imageIO.h"

// The merged count is kept in 16 bits; a merge that would overflow it starts a new record
// instead.
void compactsbrun(sbrun* runs, int* n) {
  const int total = *n;
  if (total <= 1) return;
  // Up to the first two neighbours of one colour nothing changes: a plain scan, no stores.
  int i = 1;
  uint32_t col = loadPix(runs);
  for (; i < total; ++i) {
    const uint32_t c = loadPix(runs + i);
    if (c == col) break;
    col = c;
  }
  if (i == total) return;
  // From there: a record that merges, or a stretch of records each unlike the one before,
  // moved down in one piece.
  int kept = i - 1;
  while (i < total) {
    const uint32_t c = loadPix(runs + i);
    if (c == col && runs[kept].count + runs[i].count <= 0xFFFF) {
      runs[kept].count = static_cast<uint16_t>(runs[kept].count + runs[i].count);
      ++i;
      continue;
    }
    int j = i + 1;
    uint32_t prev = c;
    for (; j < total; ++j) {
      const uint32_t d = loadPix(runs + j);
      if (d == prev) break;
      prev = d;
    }
    memmove(runs + kept + 1, runs + i, static_cast<size_t>(j - i) * sizeof(sbrun));
    kept += j - i;
    col = prev;
    i = j;
  }
  *n = kept + 1;
}

void compactsbrun(sbrun* runs, int16_t* n) {
  int m = *n;
  compactsbrun(runs, &m);
  *n = static_cast<int16_t>(m);
}
