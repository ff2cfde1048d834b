// The dense-stretch blend: four pairs of runs at a time in 16-bit lanes on x86-64 (SSE2, which
// every such processor has), eight where the processor has AVX2 (chosen once, at the first
// call), one pair at a time elsewhere. From stream items: eight pairs a step with AVX2, sixteen
// with AVX-512's byte permutes (VBMI).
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

int blendSingleItemsPlain(const uint8_t* b, const uint8_t* f, uint8_t* o, int groups, uint32_t* prev) {
  uint32_t last = *prev;
  int g = 0;
  for (; g < groups; ++g, b += 8 * 6, f += 8 * 6) {
    uint32_t c[8];
    bool fits = true;
    for (int k = 0; k < 8 && fits; ++k) {
      sbrun bk, fk, ok;
      memcpy(&bk, b + 6 * k, 6);
      memcpy(&fk, f + 6 * k, 6);
      blendOver(&ok, bk, fk);
      c[k] = loadPix(&ok);
      fits = bk.count == 1 && fk.count == 1 && c[k] != (k ? c[k - 1] : last);
    }
    if (!fits) break;
    for (int k = 0; k < 8; ++k) {
      storePix(o, c[k]);
      o[4] = 1, o[5] = 0;
      o += 6;
    }
    last = c[7];
  }
  *prev = last;
  return g;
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


// Eight 6-byte items in the two 128-bit halves of a register pair: x0 holds bytes 0 to 15 of
// each four, x1 bytes 8 to 23, so that every colour and count lies whole in one of them.
struct Items8 {
  __m256i x0, x1;
};

AVX2 inline __m256i loadHalves(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

AVX2 inline Items8 loadItems8(const uint8_t* p) { return {loadHalves(p, p + 24), loadHalves(p + 8, p + 32)}; }

// The colours of the eight items, one per 32-bit lane in order.
AVX2 inline __m256i itemColours8(const Items8& it) {
  const __m256i m0 = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 2, 3, 6, 7, 8, 9, 12, 13, 14, 15, -1, -1, -1, -1));
  const __m256i m1 = _mm256_broadcastsi128_si256(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 11, 12, 13));
  return _mm256_or_si256(_mm256_shuffle_epi8(it.x0, m0), _mm256_shuffle_epi8(it.x1, m1));
}

// Whether all eight items of both b and f are runs of one pixel: their counts compared where
// they lie in the loads (bytes 4, 5, 10 and 11 of x0; 8, 9, 14 and 15 of x1, in each half).
AVX2 inline bool singlePixels8(const Items8& b, const Items8& f) {
  const __m256i p0 = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0));
  const __m256i p1 = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0));
  const __m256i t0 = _mm256_and_si256(_mm256_cmpeq_epi8(b.x0, p0), _mm256_cmpeq_epi8(f.x0, p0));
  const __m256i t1 = _mm256_and_si256(_mm256_cmpeq_epi8(b.x1, p1), _mm256_cmpeq_epi8(f.x1, p1));
  constexpr unsigned M0 = 0x0C300C30u, M1 = 0xC300C300u;
  const unsigned m0 = static_cast<unsigned>(_mm256_movemask_epi8(t0)), m1 = static_cast<unsigned>(_mm256_movemask_epi8(t1));
  return ((m0 & M0) | (m1 & M1)) == (M0 | M1);
}

// blendOver on eight colours without widening them: b * (255 - A) for the even and the odd
// bytes of each pixel in 16-bit lanes, each product's high byte put back in its byte, and the
// saturating byte add of f, which holds each sum at 255; A 0 keeps b.
AVX2 inline __m256i over8(__m256i bc, __m256i fc) {
  const __m256i a = _mm256_srli_epi32(fc, 24);   // A in the low half of each pixel
  const __m256i k = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_or_si256(a, _mm256_slli_epi32(a, 16)));
  const __m256i low = _mm256_set1_epi16(0x00FF);
  const __m256i even = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(bc, low), k), 8);
  const __m256i odd = _mm256_andnot_si256(low, _mm256_mullo_epi16(_mm256_srli_epi16(bc, 8), k));
  const __m256i sum = _mm256_adds_epu8(fc, _mm256_or_si256(even, odd));
  const __m256i keep = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
  return _mm256_blendv_epi8(sum, bc, keep);
}

AVX2 int blendSingleItemsAvx2(const uint8_t* b, const uint8_t* f, uint8_t* o, int groups, uint32_t* prev) {
  const __m256i before = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
  // Four colours of a half into 24 bytes of items: bytes 0 to 15, and 16 to 23.
  const __m256i s0 = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 2, 3, -1, -1, 4, 5, 6, 7, -1, -1, 8, 9, 10, 11));
  const __m256i k0 = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0));
  const __m256i s1 = _mm256_broadcastsi128_si256(_mm_setr_epi8(-1, -1, 12, 13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  const __m256i k1 = _mm256_broadcastsi128_si256(_mm_setr_epi8(1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  // The colours of the group before, turned one lane on: lane 0 holds its last colour.
  __m256i turned = _mm256_set1_epi32(static_cast<int>(*prev));
  int g = 0;
  for (; g < groups; ++g, b += 48, f += 48, o += 48) {
    const Items8 bi = loadItems8(b), fi = loadItems8(f);
    if (!singlePixels8(bi, fi)) break;
    const __m256i out = over8(itemColours8(bi), itemColours8(fi));
    // Each colour against the one before it: a run that would merge ends the stretch here.
    const __m256i turn = _mm256_permutevar8x32_epi32(out, before);
    const __m256i shifted = _mm256_blend_epi32(turn, turned, 1);
    if (!_mm256_testz_si256(_mm256_cmpeq_epi32(out, shifted), _mm256_set1_epi32(-1))) break;
    turned = turn;
    const __m256i w0 = _mm256_or_si256(_mm256_shuffle_epi8(out, s0), k0);
    const __m256i w1 = _mm256_or_si256(_mm256_shuffle_epi8(out, s1), k1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(w0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), _mm256_castsi256_si128(w1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 24), _mm256_extracti128_si256(w0, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 40), _mm256_extracti128_si256(w1, 1));
  }
  *prev = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(turned)));
  return g;
}

#define AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// g++ 12 takes the undefined start values inside its own AVX-512 shift, logic and align
// intrinsics for uninitialised variables of ours; they are not.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Byte indexes into the 96 bytes of sixteen items (two registers, 0 to 63 and 64 to 127): the
// colours, one per 32-bit lane; the counts, one per 16-bit lane of the low half.
AVX512 inline __m512i colourIndexes16() {
  alignas(64) uint8_t ix[64];
  for (int j = 0; j < 64; ++j) ix[j] = static_cast<uint8_t>(6 * (j / 4) + j % 4);
  return _mm512_load_si512(ix);
}
AVX512 inline __m512i countIndexes16() {
  alignas(64) uint8_t ix[64];
  for (int j = 0; j < 64; ++j) ix[j] = static_cast<uint8_t>(j < 32 ? 6 * (j / 2) + 4 + j % 2 : 0);
  return _mm512_load_si512(ix);
}
// Back from sixteen colours to 96 bytes of items: colour bytes from the first register, the
// count's bytes 1 and 0 from bytes 0 and 1 of the second. part 0: bytes 0 to 63, part 1: 64 on.
AVX512 inline __m512i itemIndexes16(int part) {
  alignas(64) uint8_t ix[64];
  for (int j = 0; j < 64; ++j) {
    const int m = 64 * part + j, i = m / 6, r = m % 6;
    ix[j] = static_cast<uint8_t>(r < 4 ? 4 * i + r : 64 + (r - 4));
  }
  return _mm512_load_si512(ix);
}

// over8 on sixteen colours.
AVX512 inline __m512i over16(__m512i bc, __m512i fc) {
  const __m512i a = _mm512_srli_epi32(fc, 24);
  const __m512i k = _mm512_sub_epi16(_mm512_set1_epi16(255), _mm512_or_si512(a, _mm512_slli_epi32(a, 16)));
  const __m512i low = _mm512_set1_epi16(0x00FF);
  const __m512i even = _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_and_si512(bc, low), k), 8);
  const __m512i odd = _mm512_andnot_si512(low, _mm512_mullo_epi16(_mm512_srli_epi16(bc, 8), k));
  const __m512i sum = _mm512_adds_epu8(fc, _mm512_or_si512(even, odd));
  return _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(a, _mm512_setzero_si512()), sum, bc);
}

// Sixteen pairs a step (two groups), the bytes of the items moved by byte permutes; an odd
// group at the end by the eight-pair kernel.
AVX512 int blendSingleItemsAvx512(const uint8_t* b, const uint8_t* f, uint8_t* o, int groups, uint32_t* prev) {
  const __m512i colIx = colourIndexes16(), cntIx = countIndexes16();
  const __m512i out0 = itemIndexes16(0), out1 = itemIndexes16(1);
  const __m512i counts = _mm512_set1_epi16(1);   // the bytes 1, 0 of a count of one
  __m512i before = _mm512_set1_epi32(static_cast<int>(*prev));
  int g = 0;
  for (; g + 2 <= groups; g += 2, b += 96, f += 96, o += 96) {
    const __m512i b0 = _mm512_loadu_si512(b), f0 = _mm512_loadu_si512(f);
    const __m512i b1 = _mm512_zextsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 64)));
    const __m512i f1 = _mm512_zextsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + 64)));
    const __mmask32 single =
        _mm512_cmpeq_epi16_mask(_mm512_permutex2var_epi8(b0, cntIx, b1), counts) &
        _mm512_cmpeq_epi16_mask(_mm512_permutex2var_epi8(f0, cntIx, f1), counts);
    if ((single & 0xFFFFu) != 0xFFFFu) break;
    const __m512i out = over16(_mm512_permutex2var_epi8(b0, colIx, b1), _mm512_permutex2var_epi8(f0, colIx, f1));
    // Each colour against the one before it: lane 0 against the last of the step before.
    if (_mm512_cmpeq_epi32_mask(out, _mm512_alignr_epi32(out, before, 15))) break;
    before = out;
    _mm512_storeu_si512(o, _mm512_permutex2var_epi8(out, out0, counts));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 64), _mm512_castsi512_si256(_mm512_permutex2var_epi8(out, out1, counts)));
  }
  uint32_t last = g ? static_cast<uint32_t>(_mm512_cvtsi512_si32(_mm512_alignr_epi32(before, before, 15))) : *prev;
  const int rest = blendSingleItemsAvx2(b, f, o, groups - g, &last);
  *prev = last;
  return g + rest;
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

SingleBlendKernel singleKernelList[3] = {{"plain", blendSingleItemsPlain}, {}, {}};

int countSingleKernels() {
  int n = 1;
  if (__builtin_cpu_supports("avx2")) singleKernelList[n++] = {"avx2", blendSingleItemsAvx2};
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi"))
    singleKernelList[n++] = {"avx512vbmi", blendSingleItemsAvx512};
  return n;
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

std::span<const SingleBlendKernel> runnableSingleBlendKernels() {
  static const int n = countSingleKernels();
  return {singleKernelList, static_cast<size_t>(n)};
}

int blendSingleItems(const uint8_t* b, const uint8_t* f, uint8_t* o, int groups, uint32_t* prev) {
  static const SingleBlendRtn best = runnableSingleBlendKernels().back().run;
  return best(b, f, o, groups, prev);
}

#else

std::span<const BlendKernel> runnableBlendKernels() {
  static const BlendKernel plain[1] = {{"plain", blendEqualRunsPlain}};
  return plain;
}

int blendEqualRuns(const sbrun* b, const sbrun* f, sbrun* o, int most, int room, int* pixels) {
  return blendEqualRunsPlain(b, f, o, most, room, pixels);
}

std::span<const SingleBlendKernel> runnableSingleBlendKernels() {
  static const SingleBlendKernel plain[1] = {{"plain", blendSingleItemsPlain}};
  return plain;
}

int blendSingleItems(const uint8_t* b, const uint8_t* f, uint8_t* o, int groups, uint32_t* prev) {
  return blendSingleItemsPlain(b, f, o, groups, prev);
}

#endif
