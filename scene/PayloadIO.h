// What every reader and writer of the scene records shares: the checks a payload passes before
// a record is made from it, the message that names a damaged packet, and the storing of arrays
// of records in file order a buffer at a time.
//
// Readers are called right after the packet's header, with the header's payload length: the
// record's own size, from the counts in its image, must equal it, or the walk would go on at
// the wrong byte. A reader that fails reports the routine, the kind of packet and the offset of
// its header, sets STREAM_ERROR so that nothing reads on from inside the payload, and returns
// null.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "packet/Item.h"
#include "packet/Packet.h"
#include "packet/Stream.h"
#include "runtime/byteOrder.h"

namespace scene {

class PayloadReader {
 public:
  PayloadReader(Stream* s, const char* routine, const char* kind, int32_t numBytes);

  // Fetches the record's fixed-size image; false after a message when the payload is shorter
  // than the image or cannot be read.
  bool image(uint8_t* img, uint32_t size);
  // Whether the size the counts give (image and arrays) is the payload length.
  bool size(int64_t own);
  // Fetches n bytes of an array into dst (nothing for n = 0); false after a message. An array
  // the input cannot hold any more (a regular file or a memory block that ends before it) is
  // refused before anything is allocated for it: see fits.
  bool fetch(void* dst, int64_t n);
  // Whether n more payload bytes can still be there; false after a message. Large arrays are
  // checked before they are allocated, so a few damaged bytes cannot claim gigabytes.
  bool fits(int64_t n);

  // Reports the payload as damaged (the detail in printf form) and fails the stream; false.
  bool damaged(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Reports that the payload could not be read whole (the stream layer may have said why) and
  // fails the stream; false.
  bool cut();

  Stream* stream() const { return s_; }
  const char* routine() const { return routine_; }

 private:
  Stream* s_;
  const char* routine_;
  const char* kind_;
  long at_;  // offset of the packet's header in its file
  int32_t numBytes_;
};

// Writes a packet header and the record image; 0, or 1 when the stream failed or numBytes does
// not fit a header (reported with routine).
int putImage(Stream* s, const char* routine, Tag tag, int64_t numBytes, const uint8_t* img, uint32_t size);

// The writer's result: the stream's STREAM_ERROR bit as 0 or 1.
inline int streamResult(const Stream* s) { return (s->flags & STREAM_ERROR) ? 1 : 0; }

// Stores count records of recSize bytes (at most 64), each encoded into its file bytes by
// enc(i, dst), through a buffer of whole records.
template <class Enc>
void storeRecords(Stream* s, int64_t count, uint32_t recSize, Enc enc) {
  uint8_t buf[2048];
  const int64_t per = static_cast<int64_t>(sizeof buf / recSize);
  for (int64_t i = 0; i < count;) {
    int64_t k = count - i < per ? count - i : per;
    uint8_t* p = buf;
    for (int64_t j = 0; j < k; ++j, p += recSize) enc(i + j, p);
    if (storeItem(s, buf, static_cast<uint32_t>(k * recSize))) return;
    i += k;
  }
}

// Decodes count records of SIZE bytes that have been fetched into the storage of recs, each by
// dec(bytes) into a record. A record takes the room its bytes took, so each is read before it is
// stored over them.
template <uint32_t SIZE, class T, class Dec>
void decodeRecords(T* recs, int64_t count, Dec dec) {
  static_assert(sizeof(T) == SIZE, "a record in memory takes the room of its file bytes");
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(recs);
  for (int64_t i = 0; i < count; ++i) {
    T r = dec(raw + i * SIZE);
    recs[i] = r;
  }
}

// Arrays of numbers of type U (uint16_t or uint32_t): the file's little-endian numbers turned
// into host numbers in place, and host numbers stored in file order. On a little-endian host
// both orders are one.
template <class U>
void hostOrder(void* p, int64_t n) {
  if constexpr (std::endian::native != std::endian::little) {
    uint8_t* b = static_cast<uint8_t*>(p);
    for (int64_t i = 0; i < n; ++i, b += sizeof(U)) {
      U v = sizeof(U) == 2 ? getLE16(b) : getLE32(b);
      memcpy(b, &v, sizeof v);
    }
  }
}
template <class U>
void storeLE(Stream* s, const void* p, int64_t n) {
  if (n <= 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    storeItem(s, p, static_cast<uint32_t>(n * static_cast<int64_t>(sizeof(U))));
  } else {
    const U* v = static_cast<const U*>(p);
    storeRecords(s, n, sizeof(U), [v](int64_t i, uint8_t* d) {
      if constexpr (sizeof(U) == 2)
        putLE16(d, v[i]);
      else
        putLE32(d, v[i]);
    });
  }
}

}  // namespace scene
