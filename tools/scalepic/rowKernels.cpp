// scalepic's row kernels: the plain reference, and SSE2 and AVX2 paths for x86-64.
#include "tools/scalepic/rowKernels.h"

#include <cmath>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define KORV_X86_KERNELS 1
#endif

void makeColumns(ColumnTable cols, int inX, int outX, float xScale) {
  for (int i = 0; i < outX; ++i) {
    double x = static_cast<double>(i) * static_cast<double>(xScale);   // exact
    int e = static_cast<int>(std::floor(x));
    float xs = static_cast<float>(x);
    int f = static_cast<int>((static_cast<double>(xs) - e) * 256.0);
    // The last column maps onto the last input pixel: a factor rounded up puts it at most a
    // fraction of a pixel beyond, which the weight truncates to 0. It is taken as the right
    // pixel of the last pair, with weight 256, so that no column reads past the line.
    if (e >= inX - 1) {
      e = inX - 1;
      f = 0;
      if (e > 0) {
        e -= 1;
        f = 256;
      }
    }
    cols.left[i] = static_cast<uint16_t>(e);
    cols.weight[i] = static_cast<uint16_t>(f);
  }
}

namespace {

// Every byte (a * (256 - w) + b * w) / 256 rounded down, two bytes per multiply: each 16-bit
// lane holds at most 255 * 256, so no lane spills into the next.
inline uint32_t mixPixel(uint32_t a, uint32_t b, uint32_t w) {
  constexpr uint32_t M = 0x00FF00FFu;
  uint32_t lo = ((a & M) * (256 - w) + (b & M) * w) >> 8 & M;
  uint32_t hi = (((a >> 8) & M) * (256 - w) + ((b >> 8) & M) * w) & ~M;
  return lo | hi;
}

// A weight of 0 gives the left pixel and 256 the right one exactly, so every column takes the
// same path.
void acrossPlain(const rgba8* in, rgba8* out, ColumnTable cols, int n) {
  for (int i = 0; i < n; ++i) {
    const rgba8* p = in + cols.left[i];
    storePix(out + i, mixPixel(loadPix(p), loadPix(p + 1), cols.weight[i]));
  }
}

void downPlain(const rgba8* a, const rgba8* b, rgba8* out, int n, uint32_t w) {
  for (int i = 0; i < n; ++i) storePix(out + i, mixPixel(loadPix(a + i), loadPix(b + i), w));
}

constexpr RowKernels PLAIN = {"plain", acrossPlain, downPlain};

#ifdef KORV_X86_KERNELS

// The mix in 16-bit lanes: p * (256 - w) + q * w is at most 255 * 256, so the low 16 bits of
// each product and of the sum are exact, and a logical shift by 8 is the division.
inline __m128i mix16(__m128i p, __m128i q, __m128i wq) {
  const __m128i wp = _mm_sub_epi16(_mm_set1_epi16(256), wq);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(p, wp), _mm_mullo_epi16(q, wq)), 8);
}

// The pairs of four columns, each pair one 8-byte load (left pixel, right pixel), regrouped as
// the four left pixels and the four right ones.
inline void loadPairs(const rgba8* in, const uint16_t* left, __m128i* p, __m128i* q) {
  const __m128i v01 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + left[0])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + left[1])));
  const __m128i v23 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + left[2])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + left[3])));
  *p = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(v01), _mm_castsi128_ps(v23), _MM_SHUFFLE(2, 0, 2, 0)));
  *q = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(v01), _mm_castsi128_ps(v23), _MM_SHUFFLE(3, 1, 3, 1)));
}

void acrossSse2(const rgba8* in, rgba8* out, ColumnTable cols, int n) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i p, q;
    loadPairs(in, cols.left + i, &p, &q);
    // Each column's weight in the four lanes of its pixel.
    const __m128i f = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cols.weight + i));
    const __m128i ff = _mm_unpacklo_epi16(f, f);
    const __m128i lo = mix16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero), _mm_unpacklo_epi32(ff, ff));
    const __m128i hi = mix16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero), _mm_unpackhi_epi32(ff, ff));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  acrossPlain(in, out + i, ColumnTable{cols.left + i, cols.weight + i}, n - i);
}

void downSse2(const rgba8* a, const rgba8* b, rgba8* out, int n, uint32_t w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wq = _mm_set1_epi16(static_cast<int16_t>(w));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i lo = mix16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero), wq);
    const __m128i hi = mix16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero), wq);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  downPlain(a + i, b + i, out + i, n - i, w);
}

constexpr RowKernels SSE2 = {"sse2", acrossSse2, downSse2};

#define AVX2 __attribute__((target("avx2")))

AVX2 inline __m256i mix16x16(__m256i p, __m256i q, __m256i wq) {
  const __m256i wp = _mm256_sub_epi16(_mm256_set1_epi16(256), wq);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(p, wp), _mm256_mullo_epi16(q, wq)), 8);
}

// Four columns in 16-bit lanes: their pixels widened, and each column's weight spread over
// the four lanes of its pixel.
AVX2 inline __m256i across4(const rgba8* in, ColumnTable cols) {
  __m128i p, q;
  loadPairs(in, cols.left, &p, &q);
  const __m256i f = _mm256_cvtepu16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cols.weight)));
  const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9,
                                          0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9);
  return mix16x16(_mm256_cvtepu8_epi16(p), _mm256_cvtepu8_epi16(q), _mm256_shuffle_epi8(f, spread));
}

AVX2 void acrossAvx2(const rgba8* in, rgba8* out, ColumnTable cols, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i r0 = across4(in, ColumnTable{cols.left + i, cols.weight + i});
    const __m256i r1 = across4(in, ColumnTable{cols.left + i + 4, cols.weight + i + 4});
    // The pack works within each half: columns 0-1, 4-5 | 2-3, 6-7, put back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(r0, r1), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
  }
  acrossSse2(in, out + i, ColumnTable{cols.left + i, cols.weight + i}, n - i);
}

AVX2 void downAvx2(const rgba8* a, const rgba8* b, rgba8* out, int n, uint32_t w) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wq = _mm256_set1_epi16(static_cast<int16_t>(w));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    // Unpacking and packing both work within each 128-bit half, so the order comes back.
    const __m256i lo = mix16x16(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi8(q, zero), wq);
    const __m256i hi = mix16x16(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi8(q, zero), wq);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  downSse2(a + i, b + i, out + i, n - i, w);
}

constexpr RowKernels AVX2_KERNELS = {"avx2", acrossAvx2, downAvx2};

#endif

struct Runnable {
  const RowKernels* list[3];
  int n;
};

Runnable findRunnable() {
  Runnable r{{&PLAIN}, 1};
#ifdef KORV_X86_KERNELS
  r.list[r.n++] = &SSE2;
  if (__builtin_cpu_supports("avx2")) r.list[r.n++] = &AVX2_KERNELS;
#endif
  return r;
}

const Runnable& runnable() {
  static const Runnable r = findRunnable();
  return r;
}

}  // namespace

const RowKernels& rowKernels() { return *runnable().list[runnable().n - 1]; }

std::span<const RowKernels* const> runnableRowKernels() {
  return {runnable().list, static_cast<size_t>(runnable().n)};
}
