// Dithered rows: one colour spread over the 252 palette by the 8x8 ordered dither, the pattern
// fixed to the screen's columns and rows.
#include <cstring>

#include "display/colorMap.h"
#include "display/colorRaw.h"
#include "display/colorTables.h"
#include "runtime/Error.h"

int ddFillRow(Display* d, const uint8_t* colour, uint8_t* raw, int16_t count, int16_t x, int16_t y) {
  using namespace colorTables;
  const int type = d->filterType;
  if (isRampFilter(type)) {
    if (count > 0) memset(raw, rawOf(type, colour), static_cast<size_t>(count));
    return 0;
  }
  if (type != FILTER_NHNV && type != FILTER_AHNV) {
    Error("ddFillRow: unknown filter type (%d)!\n", type);
    return 1;
  }
  if (count <= 0) return 0;
  if ((colour[0] | colour[1] | colour[2]) == 0) {
    memset(raw, 0, static_cast<size_t>(count));
    return 0;
  }
  // The colour is the same along the row, so the row is its 8-pixel pattern repeated.
  const DitherStep r = D6[colour[0]];
  const DitherStep g = D7[colour[1]];
  const DitherStep b = D6[colour[2]];
  const int base = 42 * b.lower + 6 * g.lower + r.lower;
  const uint8_t* mr = M[(y + 1) & 7];
  const uint8_t* mg = M[y & 7];
  const uint8_t* mb = M[y & 7];
  uint8_t pattern[8];
  for (int j = 0; j < 8; ++j) {
    const int col = (x + j) & 7;
    pattern[j] = static_cast<uint8_t>(base + (r.frac > mr[col] ? 1 : 0) + (g.frac > mg[col] ? 6 : 0) +
                                      (b.frac > mb[(col + 1) & 7] ? 42 : 0));
  }
  const int n = count;
  const int head = n < 8 ? n : 8;
  memcpy(raw, pattern, static_cast<size_t>(head));
  // Doubling copies of the pattern already written keep the phase of every 8 pixels.
  for (int done = head; done < n;) {
    const int chunk = done <= n - done ? done : n - done;
    memcpy(raw + done, raw, static_cast<size_t>(chunk));
    done += chunk;
  }
  return 0;
}
