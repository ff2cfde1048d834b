// The one raw byte of a colour under a non-dithering filter type, shared by the plain conversion
// and the dithered row fill's single-channel types.
#pragma once

#include <cstdint>

#include "display/Display.h"

// The types that show one channel on a ramp, and all types with a raw byte of their own.
inline bool isRampFilter(int type) {
  return (type >= FILTER_RED && type <= FILTER_BLUE) || (type >= FILTER_GREY_R && type <= FILTER_GREY_A) ||
         type == FILTER_LUMA;
}
inline bool isRawFilter(int type) { return type == FILTER_NHNV || type == FILTER_AHNV || isRampFilter(type); }

// The raw byte of colour c (r, g, b, a) for a type that isRawFilter.
inline uint8_t rawOf(int type, const uint8_t* c) {
  int r = c[0], g = c[1], b = c[2];
  switch (type) {
    case FILTER_AHNV:
      // Dark but not black components keep the lowest level that is not black.
      if (r != 0 && r < 32) r = 32;
      if (g != 0 && g < 32) g = 32;
      if (b != 0 && b < 64) b = 64;
      [[fallthrough]];
    case FILTER_NHNV: return static_cast<uint8_t>((r >> 5) | ((g >> 2) & 0x38) | (b & 0xC0));
    case FILTER_RED: case FILTER_GREY_R: return c[0];
    case FILTER_GREEN: case FILTER_GREY_G: return c[1];
    case FILTER_BLUE: case FILTER_GREY_B: return c[2];
    case FILTER_GREY_A: return c[3];
    default: return static_cast<uint8_t>((5 * r + 9 * g + 2 * b) >> 4);  // FILTER_LUMA
  }
}
