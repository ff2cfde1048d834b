// The two steps of scalepic's bilinear resampling on whole rows: across (each output column
// mixed from two neighbouring input pixels) and down (two resampled rows mixed by one weight).
//
// Every byte of a mix is (p * (256 - w) + q * w) / 256 rounded down, whichever path computes
// it: the plain one, kept as the reference and for other processors, or a vector one chosen
// once at start-up for the processor the program runs on.
#pragma once

#include <cstdint>
#include <span>

#include "image/Image.h"

// Where each output column samples the input: the left pixel of the pair and the weight of
// the right one (0 to 256). Both arrays hold one entry per output column.
struct ColumnTable {
  uint16_t* left;
  uint16_t* weight;
};

// Fills the table for outX columns over an input line of inX pixels, with the factor
// (inX - 1) / (outX - 1) in single precision. No column's pair reaches past the line, except
// that a line of one pixel pairs it with a second one the caller provides.
void makeColumns(ColumnTable cols, int inX, int outX, float xScale);

struct RowKernels {
  const char* name;
  // out[i] = mix of in[left[i]] and in[left[i] + 1] by weight[i], for n columns.
  void (*across)(const rgba8* in, rgba8* out, ColumnTable cols, int n);
  // out[i] = mix of a[i] and b[i] by w (1 to 255), for n pixels.
  void (*down)(const rgba8* a, const rgba8* b, rgba8* out, int n, uint32_t w);
};

// The fastest kernels this processor runs.
const RowKernels& rowKernels();

// Every set of kernels this processor runs, the plain reference first.
std::span<const RowKernels* const> runnableRowKernels();
