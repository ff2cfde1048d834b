// Hashing float values that compare equal: -0.0 hashes as 0.0, which it equals (a NaN equals
// nothing and may hash as it likes).
#pragma once

#include <cstdint>
#include <cstring>

inline uint32_t hashFloats(const float* v, int n) {
  uint64_t h = 0x243F6A8885A308D3ull;
  for (int k = 0; k < n; ++k) {
    const float f = v[k] + 0.0f;
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
  }
  return static_cast<uint32_t>(h >> 32);
}
