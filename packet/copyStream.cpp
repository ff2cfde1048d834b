// Copying items from one stream to another.
//
// Payloads pass through the input buffer chunk by chunk. Between two file streams, the part of a
// large payload beyond what is buffered is moved by the kernel instead (file to file, file to
// pipe, pipe to file), which spares the two copies through user memory; whatever the kernel will
// not move goes the buffered way, which also reports any read or write error.
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>

#include "packet/Item.h"
#include "runtime/Error.h"

namespace {

bool bulkPair(const Stream* in, const Stream* out) {
  constexpr uint32_t bad = STREAM_ERROR | STREAM_EOF | STREAM_STRING;
  return (in->flags & (STREAM_FILE | STREAM_READ)) == (STREAM_FILE | STREAM_READ) &&
         (out->flags & (STREAM_FILE | STREAM_WRITE)) == (STREAM_FILE | STREAM_WRITE) &&
         !(in->flags & bad) && !(out->flags & bad);
}

// Moves up to n bytes from inFd to outFd inside the kernel; the count moved. Stops early at the
// end of the input, or when no way of moving works for this pair of descriptors.
uint64_t kernelCopy(int inFd, int outFd, uint64_t n) {
  enum { COPY_RANGE, SEND_FILE, SPLICE, NONE } way = COPY_RANGE;
  uint64_t moved = 0;
  while (moved < n && way != NONE) {
    size_t ask = n - moved > (1u << 30) ? (1u << 30) : static_cast<size_t>(n - moved);
    ssize_t k;
    switch (way) {
      case COPY_RANGE: k = copy_file_range(inFd, nullptr, outFd, nullptr, ask, 0); break;
      case SEND_FILE: k = sendfile(outFd, inFd, nullptr, ask); break;
      default: k = splice(inFd, nullptr, outFd, nullptr, ask, SPLICE_F_MOVE); break;
    }
    if (k > 0) {
      moved += static_cast<uint64_t>(k);
      continue;
    }
    if (k == 0) break;  // the end of the input, which the buffered copy reports
    if (errno == EINTR) continue;
    way = static_cast<decltype(way)>(way + 1);
  }
  return moved;
}

}  // namespace

int copyItem(Stream* in, Stream* out, int32_t n) {
  if (n <= 0) return 0;
  uint32_t left = static_cast<uint32_t>(n);
  uint32_t have = static_cast<uint32_t>(in->bufCnt) < left ? static_cast<uint32_t>(in->bufCnt) : left;
  if (left - have >= static_cast<uint32_t>(in->bufSize) && bulkPair(in, out)) {
    if (have) {
      if (storeItem(out, in->bufPtr, have)) return 1;
      advanceStream(in, static_cast<int32_t>(have));
      left -= have;
    }
    if (flushStream(out)) return 1;
    uint32_t moved = static_cast<uint32_t>(kernelCopy(in->fd, out->fd, left));
    in->totBytes = static_cast<int32_t>(static_cast<uint32_t>(in->totBytes) + moved);
    out->totBytes = static_cast<int32_t>(static_cast<uint32_t>(out->totBytes) + moved);
    left -= moved;
  }
  while (left > 0) {
    uint32_t chunk = left < static_cast<uint32_t>(in->bufSize) ? left : static_cast<uint32_t>(in->bufSize);
    const uint8_t* p = nextFetchItem(in, chunk);
    if (!p) {
      if (!(in->flags & STREAM_ERROR)) {
        Error("copyItem: premature EOF\n");
        in->flags |= STREAM_ERROR;
      }
      return 1;
    }
    advanceStream(in, static_cast<int32_t>(chunk));
    if (storeItem(out, p, chunk)) return 1;
    left -= chunk;
  }
  return 0;
}
