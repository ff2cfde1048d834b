// Private helpers of the image library: little-endian fields, whole-block file I/O, and what
// the kinds share in streaming scanlines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/Image.h"

inline uint16_t getLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t getLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void putLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Four colour bytes as one word, for comparing and storing whole pixels.
inline uint32_t loadPix(const void* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline void storePix(void* p, uint32_t v) { memcpy(p, &v, 4); }

// Reads until n bytes or the end of the file; the bytes read, or -1 on a read error.
long readFull(int fd, void* buf, size_t n);
// Writes all n bytes; the bytes written, fewer only on a failure.
long writeFull(int fd, const void* buf, size_t n);
// Positions fd at an absolute offset; 0, or -1 when the seek fails.
int seekTo(int fd, int64_t offset);

// Gives an image whose descriptor is open a stream of items of itemSize bytes over it.
void attachStream(Image* img, int itemSize);
