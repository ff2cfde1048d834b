// The dense-stretch blend: four pairs of runs at a time in 16-bit lanes on x86-64 (SSE2, which
// every such processor has), eight where the processor has AVX2 (chosen once, at the first
// call), one pair at a time elsewhere.
#include "tools/fusepic/blend.h"

#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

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

int blendEqualRunsSse2(const sbrun* b, const sbrun* f, sbrun* o, int most, int room, int* pixels) {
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

#define AVX2 __attribute__((target("avx2")))

// over16 on four pixels.
AVX2 inline __m256i over16x4(__m256i b, __m256i f) {
  const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(f, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m256i k = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
  return _mm256_add_epi16(f, _mm256_srli_epi16(_mm256_mullo_epi16(b, k), 8));
}

// The colours of eight runs, one per 32-bit lane.
AVX2 inline __m256i colours8(const sbrun* r) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(colours(r)), colours(r + 4), 1);
}

// Eight pairs a step while all sixteen runs are of one pixel each (a detailed picture); the
// rest of the stretch, from the first eight that are not, by the four-pair kernel.
AVX2 int blendEqualRunsAvx2(const sbrun* b, const sbrun* f, sbrun* o, int most, int room, int* pixels) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int k = 0, used = 0;
  for (; k + 2 * GROUP <= most && used + 2 * GROUP - 1 < room; k += 2 * GROUP) {
    if (!(singlePixels(b + k) && singlePixels(b + k + GROUP) && singlePixels(f + k) &&
          singlePixels(f + k + GROUP)))
      break;
    const __m256i bc = colours8(b + k), fc = colours8(f + k);
    // Unpacking and packing both work within each 128-bit half, so the order comes back.
    const __m256i lo = over16x4(_mm256_unpacklo_epi8(bc, zero), _mm256_unpacklo_epi8(fc, zero));
    const __m256i hi = over16x4(_mm256_unpackhi_epi8(bc, zero), _mm256_unpackhi_epi8(fc, zero));
    const __m256i keep = _mm256_cmpeq_epi32(_mm256_and_si256(fc, alphaMask), zero);
    const __m256i out = _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), bc, keep);
    uint32_t c[2 * GROUP];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c), out);
    for (int j = 0; j < 2 * GROUP; ++j) {
      storePix(o + k + j, c[j]);
      o[k + j].count = 1;
    }
    used += 2 * GROUP;
  }
  int rest;
  const int n = blendEqualRunsSse2(b + k, f + k, o + k, most - k, room - used, &rest);
  *pixels = used + rest;
  return k + n;
}

// Every kernel, the ones this processor may lack last.
const BlendKernel blendKernelList[3] = {
    {"plain", blendEqualRunsPlain}, {"sse2", blendEqualRunsSse2}, {"avx2", blendEqualRunsAvx2}};

int countBlendKernels() { return __builtin_cpu_supports("avx2") ? 3 : 2; }

}  // namespace

std::span<const BlendKernel> runnableBlendKernels() {
  static const int n = countBlendKernels();
  return {blendKernelList, static_cast<size_t>(n)};
}

int blendEqualRuns(const sbrun* b, const sbrun* f, sbrun* o, int most, int room, int* pixels) {
  static const BlendRtn best = runnableBlendKernels().back().run;
  return best(b, f, o, most, room, pixels);
}

#else

std::span<const BlendKernel> runnableBlendKernels() {
  static const BlendKernel plain[1] = {{"plain", blendEqualRunsPlain}};
  return plain;
}

int blendEqualRuns(const sbrun* b, const sbrun* f, sbrun* o, int most, int room, int* pixels) {
  return blendEqualRunsPlain(b, f, o, most, room, pixels);
}

#endif
