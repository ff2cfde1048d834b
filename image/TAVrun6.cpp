// Scanlines of 6-byte runs moved a span of items at a time.
#include "image/TAVrun6.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "image/TAVcodec.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr int ITEM = 6;

// A run record and a 6-byte item hold the same bytes where the machine keeps its 16-bit
// numbers low byte first: colour, then the count. Elsewhere every count is converted.
constexpr bool SAME_LAYOUT = std::endian::native == std::endian::little;

inline void putRunItem(uint8_t* slot, uint32_t col, uint32_t run) {
  storePix(slot, col);
  putLE16(slot + 4, static_cast<uint16_t>(run));
}

// The same item as one 8-byte store: the 2 bytes past the item land in the next slot, which is
// written after it or handed back, so the caller must keep them inside the span.
inline void putRunItemWide(uint8_t* slot, uint32_t col, uint32_t run) {
  if constexpr (SAME_LAYOUT) {
    const uint64_t v = col | static_cast<uint64_t>(run) << 32;
    memcpy(slot, &v, 8);
  } else {
    putRunItem(slot, col, run);
  }
}

[[maybe_unused]] inline void putRecordItem(uint8_t* slot, const sbrun& r) {
  if constexpr (SAME_LAYOUT)
    memcpy(slot, &r, ITEM);
  else
    putRunItem(slot, loadPix(&r), r.count);
}

// Whether the four items at p are runs of one pixel each, as nearly all are in a detailed
// picture: two 8-byte loads (count, colour, count) tell it for the four at once.
inline bool singlePixels4(const uint8_t* p) {
  uint64_t a, b;
  memcpy(&a, p + 4, 8);
  memcpy(&b, p + 16, 8);
  if constexpr (SAME_LAYOUT) {
    constexpr uint64_t COUNTS = 0xFFFF00000000FFFFull, ONES = 0x0001000000000001ull;
    return ((a & COUNTS) == ONES) & ((b & COUNTS) == ONES);
  } else {
    return getLE16(p + 4) == 1 && getLE16(p + 10) == 1 && getLE16(p + 16) == 1 && getLE16(p + 22) == 1;
  }
}

// Whether two neighbours of the four items at p share a colour: the 16 bytes from the first
// colour compared with those one item on (SSE2), each colour's four bytes alike.
inline unsigned equalNeighbours4(const uint8_t* p) {
#ifdef __SSE2__
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + ITEM));
  const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
  const unsigned all = m & m >> 1 & m >> 2 & m >> 3;   // bit i: bytes i to i + 3 alike
  return (all & (1u | 1u << 6 | 1u << 12)) != 0;
#else
  return (loadPix(p) == loadPix(p + ITEM)) | (loadPix(p + ITEM) == loadPix(p + 2 * ITEM)) |
         (loadPix(p + 2 * ITEM) == loadPix(p + 3 * ITEM));
#endif
}

// n items into records.
inline void copyRecords(sbrun* runs, const uint8_t* items, int32_t n) {
  if constexpr (SAME_LAYOUT) {
    memcpy(runs, items, static_cast<size_t>(n) * ITEM);
  } else {
    for (int32_t k = 0; k < n; ++k, items += ITEM) {
      storePix(runs + k, loadPix(items));
      runs[k].count = getLE16(items + 4);
    }
  }
}

// Whether count records (1 or more) can be stored as they lie: none of no pixels and, with
// merge, no two neighbours of one colour, so compactsbrun would leave them as they are. One
// scan, four records a step, instead of a merging pass and a skipping pass.
inline bool plainRecords(const sbrun* runs, int32_t count, bool merge) {
  unsigned flaw = 0;
  uint32_t prev = loadPix(runs) ^ 1u;   // unlike the first
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const sbrun* r = runs + i;
    const uint32_t c0 = loadPix(r), c1 = loadPix(r + 1), c2 = loadPix(r + 2), c3 = loadPix(r + 3);
    flaw |= (r[0].count == 0) | (r[1].count == 0) | (r[2].count == 0) | (r[3].count == 0);
    if (merge) flaw |= (c0 == prev) | (c1 == c0) | (c2 == c1) | (c3 == c2);
    prev = c3;
    if (flaw) return false;
  }
  for (; i < count; ++i) {
    const uint32_t c = loadPix(runs + i);
    flaw |= (runs[i].count == 0) | (merge & (c == prev));
    prev = c;
  }
  return flaw == 0;
}

// Bit k set where pixel k of the four at px equals the one after it (px[4] is read).
inline unsigned equalNext4(const rgba8* px) {
#ifdef __SSE2__
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 1));
  return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b))));
#else
  unsigned m = 0;
  for (int k = 0; k < 4; ++k) m |= static_cast<unsigned>(loadPix(px + k) == loadPix(px + k + 1)) << k;
  return m;
#endif
}

// Pixels i to stop - 1 of a scanline of count, into the runs that start at *slot. The open run
// (from *start) is stored again with each pixel it gains, so the store never waits on the
// comparison; the slot moves on when the next pixel differs, and always after the last one.
// With wide stores, four pixels that all differ from their neighbours (noise) or all continue
// one run (flat areas) are taken in one step.
template <bool WIDE>
int32_t runPixels(const rgba8* px, int32_t i, int32_t stop, int32_t count, uint8_t** slot,
                  int32_t* start) {
  uint8_t* at = *slot;
  int32_t first = *start;
  auto one = [&](int32_t k) {
    const uint32_t cur = loadPix(px + k);
    const bool ends = k + 1 == count || loadPix(px + k + 1) != cur;
    const uint32_t run = static_cast<uint32_t>(k + 1 - first);
    if (WIDE)
      putRunItemWide(at, cur, run);
    else
      putRunItem(at, cur, run);
    at += ends ? ITEM : 0;
    first = ends ? k + 1 : first;
  };
  if (WIDE) {
    for (; i + 4 <= stop && i + 4 < count; i += 4) {
      const unsigned m = equalNext4(px + i);
      if (m == 0) {
        putRunItemWide(at, loadPix(px + i), static_cast<uint32_t>(i + 1 - first));
        putRunItemWide(at + ITEM, loadPix(px + i + 1), 1);
        putRunItemWide(at + 2 * ITEM, loadPix(px + i + 2), 1);
        putRunItemWide(at + 3 * ITEM, loadPix(px + i + 3), 1);
        at += 4 * ITEM;
        first = i + 4;
      } else if (m != 0xF) {
        for (int32_t k = i; k < i + 4; ++k) one(k);
      }
    }
  }
  for (; i < stop; ++i) one(i);
  *slot = at;
  *start = first;
  return i;
}

}  // namespace

bool TAVputPixelRuns(FileStream* s, int32_t count, const rgba8* pixels) {
  int32_t i = 0, start = 0;
  while (i < count) {
    // A pixel closes at most one run, so the rest of the scanline needs no more slots than it
    // has pixels; a span ends with no run open, so each span starts a run.
    int32_t room;
    uint8_t* slot = putSpan(s, count - i, &room);
    if (!slot) return false;
    uint8_t* const end = slot + static_cast<ptrdiff_t>(room) * ITEM;
    while (i < count && slot < end) {
      // Pixels that keep every wide store clear of the span's last slot.
      const int32_t wide = static_cast<int32_t>((end - slot) / ITEM) - 1;
      if (wide > 0)
        i = runPixels<true>(pixels, i, i + std::min(wide, count - i), count, &slot, &start);
      else
        i = runPixels<false>(pixels, i, i + 1, count, &slot, &start);
    }
    giveBack(s, static_cast<int32_t>((end - slot) / ITEM));
  }
  return true;
}

bool TAVputRecordRuns(FileStream* s, int32_t count, sbrun* runs, bool merge) {
  // Most lists go out as they lie: spans of slots filled in one copy each.
  if (SAME_LAYOUT && plainRecords(runs, count, merge)) {
    for (int32_t i = 0; i < count;) {
      int32_t room;
      uint8_t* slot = putSpan(s, count - i, &room);
      if (!slot) return false;
      memcpy(slot, runs + i, static_cast<size_t>(room) * ITEM);
      i += room;
    }
    return true;
  }
  if (merge) compactsbrun(runs, &count);
  // Stretches of records with pixels go out as they lie; a record of none is skipped.
  int32_t i = 0;
  while (i < count) {
    if (runs[i].count == 0) {
      ++i;
      continue;
    }
    int32_t room;
    uint8_t* slot = putSpan(s, count - i, &room);
    if (!slot) return false;
    int32_t used = 0;
    while (used < room && i < count) {
      int32_t j = i;
      const int32_t stop = i + std::min(room - used, count - i);
      while (j < stop && runs[j].count != 0) ++j;
      if constexpr (SAME_LAYOUT) {
        memcpy(slot + static_cast<ptrdiff_t>(used) * ITEM, runs + i, static_cast<size_t>(j - i) * ITEM);
      } else {
        for (int32_t k = i; k < j; ++k) putRecordItem(slot + static_cast<ptrdiff_t>(used + k - i) * ITEM, runs[k]);
      }
      used += j - i;
      i = j;
      while (i < count && runs[i].count == 0) ++i;
    }
    giveBack(s, room - used);
  }
  return true;
}

int TAVtakeRecordRuns(FileStream* s, int32_t count, sbrun* runs, bool merge, const char* who) {
  int32_t left = count, n = 0;
  // Whether two neighbours share a colour, seen as the items are checked: only then is a
  // merging pass needed.
  unsigned repeat = 0;
  uint32_t prev = 0;
  while (left > 0) {
    // Every run holds a pixel at least, so the scanline has no more items than pixels left.
    int32_t got;
    const uint8_t* items = takeSpan(s, left, &got);
    if (!items) return 0;
    // The items of the scanline in this span: each must fit what is left of it.
    int32_t j = 0;
    int bad = 0;
    if (n == 0) prev = loadPix(items) ^ 1u;   // unlike the first
    while (j < got && left > 0) {
      // Four runs of one pixel a step, while they fit what is left of the span and the line.
      const int32_t stop = j + ((std::min(got - j, left)) & ~3);
      const int32_t from = j;
      while (j < stop && singlePixels4(items + static_cast<ptrdiff_t>(j) * ITEM)) {
        const uint8_t* item = items + static_cast<ptrdiff_t>(j) * ITEM;
        repeat |= (loadPix(item) == prev) | equalNeighbours4(item);
        prev = loadPix(item + 3 * ITEM);
        j += 4;
      }
      left -= j - from;
      if (j == got || left == 0) break;
      const uint8_t* item = items + static_cast<ptrdiff_t>(j) * ITEM;
      const int run = getLE16(item + 4);
      if (static_cast<unsigned>(run - 1) >= static_cast<unsigned>(left)) {
        bad = run;
        break;
      }
      const uint32_t c = loadPix(item);
      repeat |= c == prev;
      prev = c;
      ++j;
      left -= run;
    }
    copyRecords(runs + n, items, j);
    n += j;
    if (j < got && left > 0) {
      // The records before the bad run are delivered; the stream is left after it.
      badRun(bad, left, who);
      giveBack(s, got - j - 1);
      return -1;
    }
    giveBack(s, got - j);
  }
  // Stored runs may repeat a colour: merged as compactsbrun does.
  if (merge && repeat) compactsbrun(runs, &n);
  return n;
}

int TAVtakePixelRuns(FileStream* s, int32_t count, rgba8* pixels, const char* who) {
  int32_t left = count;
  rgba8* out = pixels;
  while (left > 0) {
    int32_t got;
    const uint8_t* item = takeSpan(s, left, &got);
    if (!item) return 0;
    int32_t j = 0;
    for (; j < got && left > 0; ++j, item += ITEM) {
      const int run = getLE16(item + 4);
      if (!runFits(run, left, who)) {
        giveBack(s, got - j - 1);
        return -1;
      }
      const uint32_t col = loadPix(item);
      for (int k = 0; k < run; ++k) storePix(out + k, col);
      out += run;
      left -= run;
    }
    giveBack(s, got - j);
  }
  return count;
}
