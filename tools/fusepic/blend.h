// The blend of one run's colour over another's, and the kernels that blend a dense stretch of
// runs (about as many runs as pixels) several pairs at a time: from run lists, and from the
// 6-byte items of the streams straight into the output's.
#pragma once

#include <cstdint>
#include <span>

#include "image/Image.h"

// The colour of background run b seen through foreground colour f (premultiplied by its
// alpha A): A 0 leaves b as it is, A 255 gives f opaque; otherwise each channel, alpha
// included, is f + ((b * (255 - A)) >> 8), held at 255. Only the colour of *o is set.
//
// The general rule already gives f opaque for A 255 (b's share is 0, and f's alpha is 255),
// so only A 0 needs a case of its own; it is taken as a select, not a branch, because in a
// detailed foreground the alpha changes from run to run without a pattern.
inline void blendOver(sbrun* o, const sbrun& b, const sbrun& f) {
  const unsigned A = f.a, k = 255 - A;
  const unsigned keep = A == 0;   // 1: b unchanged
  auto ch = [&](unsigned fc, unsigned bc) {
    unsigned c = fc + ((bc * k) >> 8);
    c = c > 255 ? 255 : c;
    return static_cast<uint8_t>(keep ? bc : c);
  };
  o->r = ch(f.r, b.r);
  o->g = ch(f.g, b.g);
  o->b = ch(f.b, b.b);
  o->a = ch(f.a, b.a);
}

// blendOver on the colours of two runs, as loadPix gives them.
inline uint32_t blendColour(uint32_t b, uint32_t f) {
  sbrun bb, ff, oo;
  storePix(&bb, b);
  storePix(&ff, f);
  blendOver(&oo, bb, ff);
  return loadPix(&oo);
}

// Where the background runs b and the foreground runs f have the same lengths pair after pair,
// each pair is one output run: o[k] = blendOver (b[k], f[k]) with their count. Takes pairs from
// the start, at most `most`, while their counts are equal and not 0 and the pair starts before
// `room` pixels are used, and stops at the first pair that is not; whole groups only, so it may
// stop a few pairs early. Returns the pairs done, and their pixels in *pixels.
int blendEqualRuns(const sbrun* b, const sbrun* f, sbrun* o, int most, int room, int* pixels);

// The same with blendOver a pair at a time: the reference, and the path for other processors.
int blendEqualRunsPlain(const sbrun* b, const sbrun* f, sbrun* o, int most, int room, int* pixels);

// The kernels this processor can run, with their names: the plain one first, the one
// blendEqualRuns uses last. Each gives what the plain one gives.
using BlendRtn = int (*)(const sbrun* b, const sbrun* f, sbrun* o, int most, int room, int* pixels);
struct BlendKernel {
  const char* name;
  BlendRtn run;
};
std::span<const BlendKernel> runnableBlendKernels();

// Groups of eight runs of one pixel each in the 6-byte items at b (background) and f
// (foreground), blended by blendOver into eight items of one pixel each at o, written whole
// (colour, count 1). At most `groups` groups, stopping before the first group in which a run is
// not of one pixel or an output colour equals the one before it (*prev for the first), where
// the output runs would merge. Returns the groups done, with *prev the last colour written.
int blendSingleItems(const uint8_t* b, const uint8_t* f, uint8_t* o, int groups, uint32_t* prev);
int blendSingleItemsPlain(const uint8_t* b, const uint8_t* f, uint8_t* o, int groups, uint32_t* prev);

using SingleBlendRtn = int (*)(const uint8_t* b, const uint8_t* f, uint8_t* o, int groups, uint32_t* prev);
struct SingleBlendKernel {
  const char* name;
  SingleBlendRtn run;
};
std::span<const SingleBlendKernel> runnableSingleBlendKernels();
