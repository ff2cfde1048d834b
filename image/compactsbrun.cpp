// Merging neighbouring runs of the same colour, in place.
#include <cstdint>
#include <cstring>

#include "image/TAVImage.h"
#include "image/imageIO.h"

// The merged count is kept in 16 bits; a merge that would overflow it starts a new record
// instead.
void compactsbrun(sbrun* runs, int* n) {
  if (*n <= 1) return;
  // Up to the first two neighbours of one colour nothing changes: a plain scan, no stores.
  int i = 1;
  while (i < *n && loadPix(runs + i) != loadPix(runs + i - 1)) ++i;
  if (i == *n) return;
  int kept = i - 1;
  uint32_t col = loadPix(runs + kept);
  for (; i < *n; ++i) {
    uint32_t c = loadPix(runs + i);
    if (c == col && runs[kept].count + runs[i].count <= 0xFFFF) {
      runs[kept].count = static_cast<uint16_t>(runs[kept].count + runs[i].count);
    } else {
      runs[++kept] = runs[i];
      col = c;
    }
  }
  *n = kept + 1;
}

void compactsbrun(sbrun* runs, int16_t* n) {
  int m = *n;
  compactsbrun(runs, &m);
  *n = static_cast<int16_t>(m);
}
