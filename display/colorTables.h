// The constant tables of colour reduction: palette levels, the dither matrix and fractions, and
// for every component value its level index.
#pragma once

#include <array>
#include <cstdint>

namespace colorTables {

// Levels of the 3-3-2 cube.
inline constexpr uint8_t L8[8] = {0, 63, 95, 127, 159, 191, 223, 255};
inline constexpr uint8_t L4[4] = {0, 127, 191, 255};
// Levels of the 252 palette: red and blue, green.
inline constexpr uint8_t L6[6] = {0, 52, 104, 152, 204, 255};
inline constexpr uint8_t L7[7] = {0, 44, 84, 128, 172, 212, 255};

// The 8x8 ordered-dither matrix, M[row][column].
inline constexpr uint8_t M[8][8] = {
    {0, 48, 12, 60, 3, 51, 15, 63},  {32, 16, 44, 28, 35, 19, 47, 31},
    {8, 56, 4, 52, 11, 59, 7, 55},   {40, 24, 36, 20, 43, 27, 39, 23},
    {2, 50, 14, 62, 1, 49, 13, 61},  {34, 18, 46, 30, 33, 17, 45, 29},
    {10, 58, 6, 54, 9, 57, 5, 53},   {42, 26, 38, 22, 41, 25, 37, 21}};

// How far, in 64ths of one scale per table, a component lies above the lower level.
template <int W, int N> constexpr std::array<uint8_t, N + 1> fractions() {
  std::array<uint8_t, N + 1> f{};
  for (int k = 0; k <= N; ++k) f[k] = static_cast<uint8_t>(64 * k / W);
  return f;
}
inline constexpr auto F6 = fractions<52, 52>();
inline constexpr auto F7 = fractions<44, 44>();

// For each component value: the index of the first level above it (the top index for the top
// value), 0 for 0. This is both the colour's level without dithering and the upper of the two
// levels the dither chooses between.
template <int N> constexpr std::array<uint8_t, 256> upperLevels(const uint8_t (&levels)[N]) {
  std::array<uint8_t, 256> t{};
  for (int c = 1; c < 256; ++c) {
    int u = 1;
    while (u < N - 1 && levels[u] <= c) ++u;
    t[c] = static_cast<uint8_t>(u);
  }
  return t;
}
inline constexpr auto C6 = upperLevels(L6);
inline constexpr auto C7 = upperLevels(L7);

// Dither steps of one component: the lower level index, and the fraction above it that the
// matrix entry must be below for the upper level. The top value always keeps the top level.
struct DitherStep {
  uint8_t lower;
  uint8_t frac;
};
template <int N, size_t F>
constexpr std::array<DitherStep, 256> ditherSteps(const uint8_t (&levels)[N], const std::array<uint8_t, F>& fr) {
  std::array<DitherStep, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c == 255) {
      t[c] = {static_cast<uint8_t>(N - 1), 0};
      continue;
    }
    int u = 1;
    while (levels[u] <= c) ++u;
    t[c] = {static_cast<uint8_t>(u - 1), fr[c - levels[u - 1]]};
  }
  return t;
}
inline constexpr auto D6 = ditherSteps(L6, F6);
inline constexpr auto D7 = ditherSteps(L7, F7);

}  // namespace colorTables
