// Payload checks of the scene readers, their messages, and arrays in file order.
#include "scene/PayloadIO.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/byteOrder.h"

namespace scene {

namespace {

// Arrays above this size are checked against what the input still holds before they are made.
constexpr int64_t FITS_CHECK_MIN = 1 << 20;

}  // namespace

PayloadReader::PayloadReader(Stream* s, const char* routine, const char* kind, int32_t numBytes)
    : s_(s), routine_(routine), kind_(kind), numBytes_(numBytes) {
  // The header has already been counted in totBytes, so its size is taken off to get the offset
  // where the packet starts. The reader must therefore be made before any payload byte is fetched.
  at_ = static_cast<long>(static_cast<uint32_t>(s->totBytes)) - PACKET_HEADER_SIZE;
}

// Returns false in all cases, so that a check can report and fail in one return statement. Detail
// text beyond 159 characters is cut off.
bool PayloadReader::damaged(const char* fmt, ...) {
  char detail[160];
  va_list args;
  va_start(args, fmt);
  vsnprintf(detail, sizeof detail, fmt, args);
  va_end(args);
  Error("%s: damaged %s packet at offset %ld: %s\n", routine_, kind_, at_, detail);
  s_->flags |= STREAM_ERROR;
  return false;
}

bool PayloadReader::cut() {
  Error("%s: %s packet at offset %ld cannot be read whole\n", routine_, kind_, at_);
  s_->flags |= STREAM_ERROR | STREAM_EOF;
  return false;
}

bool PayloadReader::image(uint8_t* img, uint32_t size) {
  // Compared as signed 64-bit numbers: a negative length fails here, where an unsigned comparison
  // would turn -1 into 4294967295 and let it pass.
  if (numBytes_ < static_cast<int64_t>(size))
    return damaged("a payload of %ld bytes, shorter than the %u-byte record", static_cast<long>(numBytes_),
                   static_cast<unsigned>(size));
  // A payload that ends right after its header leaves only STREAM_EOF: no record either.
  if (fetchItem(s_, img, size) || (s_->flags & (STREAM_ERROR | STREAM_EOF))) return cut();
  return true;
}

bool PayloadReader::size(int64_t own) {
  if (own == numBytes_) return true;
  return damaged("%ld bytes by its counts, %ld in its header", static_cast<long>(own), static_cast<long>(numBytes_));
}

bool PayloadReader::fits(int64_t n) {
  // Below 1048576 bytes the check is skipped; an input that ends too early is then noticed by
  // fetch.
  if (n < FITS_CHECK_MIN) return true;
  int64_t have = -1;
  if (s_->flags & STREAM_STRING) {
    have = s_->bufCnt;
  } else if (s_->flags & STREAM_FILE) {
    struct stat st;
    off_t pos = lseek(s_->fd, 0, SEEK_CUR);
    // The descriptor's position is ahead of the reader by the bytes still buffered, so these are
    // added back. With a size of 3000000, a position of 2000000 and 4096 bytes buffered, 1004096
    // remain, and an array of 1048576 is refused.
    if (fstat(s_->fd, &st) == 0 && S_ISREG(st.st_mode) && pos >= 0)
      have = static_cast<int64_t>(st.st_size) - pos + s_->bufCnt;
  }
  // For a pipe or other input of unknown length have stays -1, and the array is let through for
  // fetch to find out.
  if (have < 0 || n <= have) return true;
  return cut();
}

bool PayloadReader::fetch(void* dst, int64_t n) {
  if (n <= 0) return true;
  if (fetchItem(s_, dst, static_cast<uint32_t>(n)) || (s_->flags & (STREAM_ERROR | STREAM_EOF))) return cut();
  return true;
}

int putImage(Stream* s, const char* routine, Tag tag, int64_t numBytes, const uint8_t* img, uint32_t size) {
  // The header holds the length as a signed 32-bit number, so a longer packet is refused before
  // anything is written.
  if (numBytes > INT32_MAX) {
    Error("%s: packet too long (%ld bytes)\n", routine, static_cast<long>(numBytes));
    return 1;
  }
  PacketHeader hdr{tag, static_cast<int32_t>(numBytes)};
  if (putPacketHeader(s, &hdr)) return 1;
  storeItem(s, img, size);
  // The result is read from the stream's flags, so an error set by an earlier write also gives 1.
  return streamResult(s);
}

}  // namespace scene
