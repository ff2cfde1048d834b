// The one raw byte of a colour under a non-dithering filter type, shared by the plain conversion
// and the dithered row fill's single-channel types.
#pragma once

#include <cstdint>

inline bool isRampFilter(int type) {
  return (type >= 16 && type <= 18) || (type >= 32 && type <= 35) || type == 48;
}
inline bool isRawFilter(int type) { return type == 0 || type == 1 || isRampFilter(type); }

// The raw byte of colour c (r, g, b, a) for a type that isRawFilter.
inline uint8_t rawOf(int type, const uint8_t* c) {
  int r = c[0], g = c[1], b = c[2];
  switch (type) {
    case 1:
      // Dark but not black components keep the lowest level that is not black.
      if (r != 0 && r < 32) r = 32;
      if (g != 0 && g < 32) g = 32;
      if (b != 0 && b < 64) b = 64;
      [[fallthrough]];
    case 0: return static_cast<uint8_t>((r >> 5) | ((g >> 2) & 0x38) | (b & 0xC0));
    case 16: case 32: return c[0];
    case 17: case 33: return c[1];
    case 18: case 34: return c[2];
    case 35: return c[3];
    default: return static_cast<uint8_t>((5 * r + 9 * g + 2 * b) >> 4);  // 48
  }
}
