// Little-endian numbers in byte buffers: the one place where the tools' files are encoded and
// decoded a field at a time. Every file number of the system is little-endian unless its format
// says otherwise; the native image format's opposite-order files go through its swap routines.
#pragma once

#include <bit>
#include <cstdint>

constexpr uint16_t getLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
constexpr uint32_t getLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
constexpr int16_t getLE16s(const uint8_t* p) { return static_cast<int16_t>(getLE16(p)); }
constexpr int32_t getLE32s(const uint8_t* p) { return static_cast<int32_t>(getLE32(p)); }
// An IEEE single as its four bytes, the bits exactly as stored (a NaN keeps its payload).
constexpr float getLEf32(const uint8_t* p) { return std::bit_cast<float>(getLE32(p)); }

constexpr void putLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void putLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
constexpr void putLE16s(uint8_t* p, int16_t v) { putLE16(p, static_cast<uint16_t>(v)); }
constexpr void putLE32s(uint8_t* p, int32_t v) { putLE32(p, static_cast<uint32_t>(v)); }
constexpr void putLEf32(uint8_t* p, float v) { putLE32(p, std::bit_cast<uint32_t>(v)); }
