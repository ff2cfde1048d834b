// The dense-stretch blend: four pairs of runs at a time in 16-bit lanes on x86-64 (SSE2, which
// every such processor has), one pair at a time elsewhere.
#include "tools/fusepic/blend.h"

#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#define KORV_X86_BLEND 1
#endif

namespace {

constexpr int GROUP = 4;

// The count of the group's pairs when all four are of one length, not 0, and each starts
// before room pixels are used from `used` on; else 0.
inline int groupPixels(const sbrun* b, const sbrun* f, int used, int room) {
  int sum = 0;
  for (int k = 0; k < GROUP; ++k) {
    const int c = b[k].count;
    if (c == 0 || c != f[k].count || used + sum >= room) return 0;
    sum += c;
  }
  return sum;
}

}  // namespace

int blendEqualRunsPlain(const sbrun* b, const sbrun* f, sbrun* o, int most, int room, int* pixels) {
  int k = 0, used = 0;
  for (; k + GROUP <= most; k += GROUP) {
    const int sum = groupPixels(b + k, f + k, used, room);
    if (sum == 0) break;
    for (int j = k; j < k + GROUP; ++j) {
      blendOver(o + j, b[j], f[j]);
      o[j].count = b[j].count;
    }
    used += sum;
  }
  *pixels = used;
  return k;
}

#ifdef KORV_X86_BLEND

namespace {

// Whether the four runs at r are of one pixel each: in a detailed picture nearly all are, and
// two 8-byte loads (count, colour, count) tell it for the four at once.
inline bool singlePixels(const sbrun* r) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(r);
  uint64_t a, b;
  memcpy(&a, p + 4, 8);
  memcpy(&b, p + 16, 8);
  constexpr uint64_t COUNTS = 0xFFFF00000000FFFFull, ONES = 0x0001000000000001ull;
  return ((a & COUNTS) == ONES) & ((b & COUNTS) == ONES);
}

// The colours of four runs, one per 32-bit lane.
inline __m128i colours(const sbrun* r) {
  const __m128i c01 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(loadPix(r))),
                                         _mm_cvtsi32_si128(static_cast<int>(loadPix(r + 1))));
  const __m128i c23 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(loadPix(r + 2))),
                                         _mm_cvtsi32_si128(static_cast<int>(loadPix(r + 3))));
  return _mm_unpacklo_epi64(c01, c23);
}

// Two pixels in 16-bit lanes: f + ((b * (255 - A)) >> 8) in every lane, A being each pixel's
// foreground alpha; the product is at most 255 * 255 and the sum at most 509, so both fit.
inline __m128i over16(__m128i b, __m128i f) {
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(f, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i k = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
  return _mm_add_epi16(f, _mm_srli_epi16(_mm_mullo_epi16(b, k), 8));
}

}  // namespace

int blendEqualRuns(const sbrun* b, const sbrun* f, sbrun* o, int most, int room, int* pixels) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int k = 0, used = 0;
  for (; k + GROUP <= most; k += GROUP) {
    const int sum = singlePixels(b + k) && singlePixels(f + k) && used + GROUP - 1 < room
                        ? GROUP
                        : groupPixels(b + k, f + k, used, room);
    if (sum == 0) break;
    const __m128i bc = colours(b + k), fc = colours(f + k);
    const __m128i lo = over16(_mm_unpacklo_epi8(bc, zero), _mm_unpacklo_epi8(fc, zero));
    const __m128i hi = over16(_mm_unpackhi_epi8(bc, zero), _mm_unpackhi_epi8(fc, zero));
    // The pack holds each sum at 255; a foreground alpha of 0 keeps the background.
    const __m128i keep = _mm_cmpeq_epi32(_mm_and_si128(fc, alphaMask), zero);
    const __m128i out = _mm_or_si128(_mm_and_si128(keep, bc), _mm_andnot_si128(keep, _mm_packus_epi16(lo, hi)));
    uint32_t c[GROUP];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c), out);
    for (int j = 0; j < GROUP; ++j) {
      storePix(o + k + j, c[j]);
      o[k + j].count = b[k + j].count;
    }
    used += sum;
  }
  *pixels = used;
  return k;
}

#else

int blendEqualRuns(const sbrun* b, const sbrun* f, sbrun* o, int most, int room, int* pixels) {
  return blendEqualRunsPlain(b, f, o, most, room, pixels);
}

#endif
