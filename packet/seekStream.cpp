// Repositioning streams: seeks on files and strings, forward skips on pipes.
#include <unistd.h>

#include <cstring>

#include "packet/Stream.h"
#include "runtime/Error.h"

namespace {

// Positions are kept in the 32-bit totBytes; the packet layer needs only their parity, and a
// position is never negative.
long position(const Stream* s) { return static_cast<long>(static_cast<uint32_t>(s->totBytes)); }

}  // namespace

long seekStream(Stream* s, long offset, int mode) {
  if (s->flags & STREAM_ERROR) return -1;
  if (mode != 0 && mode != 1) {
    Error("seekStream: unknown seek mode (%d)\n", mode);
    return -1;
  }
  if (s->flags & STREAM_STRING) {
    if (mode == 1) offset += s->bufSize - s->bufCnt;
    if (offset >= 0 && offset < s->bufSize) {
      s->bufPtr = s->bufBase + offset;
      s->bufCnt = s->bufSize - static_cast<int32_t>(offset);
      return offset;
    }
    Error("seekStream: (%ld) not in string\n", offset);
    s->bufCnt = 0;
    s->flags |= STREAM_ERROR;
    return -1;
  }
  bool input = s->flags & STREAM_READ;
  // A forward seek that stays within the buffered input needs no descriptor at all (and on a
  // pipe it could not be done otherwise: the descriptor already stands past the target).
  if (input && mode == 1 && offset >= 0 && offset <= s->bufCnt) {
    advanceStream(s, static_cast<int32_t>(offset));
    return position(s);
  }
  long asked = offset;
  if (!input) {
    if (flushStream(s)) return -1;
  } else if (mode == 1) {
    offset -= s->bufCnt;  // the descriptor stands bufCnt bytes ahead
  }
  s->bufPtr = s->bufBase;
  s->bufCnt = 0;
  if (s->fd == 0 || s->fd == 1) {
    int32_t before = s->totBytes;
    if (pipeSeek(s, offset, mode) < 0) return -1;
    s->totBytes = static_cast<int32_t>(static_cast<uint32_t>(before) + static_cast<uint32_t>(asked));
    return position(s);
  }
  off_t r = lseek(s->fd, static_cast<off_t>(offset), mode == 0 ? SEEK_SET : SEEK_CUR);
  if (r == -1) {
    Error("seekStream: file seek error (%ld)\n", offset);
    s->flags |= STREAM_ERROR;
    return -1;
  }
  s->totBytes = static_cast<int32_t>(static_cast<uint64_t>(r));
  return static_cast<long>(r);
}

int pipeSeek(Stream* s, long offset, int mode) {
  if (mode != 1) {
    Error("pipeSeek: cannot seek relative to stream begin\n");
    s->flags |= STREAM_ERROR;
    return -1;
  }
  if (offset == 0) return 0;
  if (offset < 0) {
    Error("pipeSeek: cannot seek backwards (%ld)\n", offset);
    s->flags |= STREAM_ERROR;
    return -1;
  }
  while (offset > 0) {
    int32_t chunk = offset < s->bufSize ? static_cast<int32_t>(offset) : s->bufSize;
    if (s->flags & STREAM_READ) {
      if (!nextFetchItem(s, static_cast<uint32_t>(chunk))) break;
    } else {
      // Skipping forward on an output pipe leaves the bytes passed over as zeros, as a seek past
      // the end of a new file would.
      uint8_t* p = nextStoreItem(s, static_cast<uint32_t>(chunk));
      if (!p) break;
      memset(p, 0, static_cast<size_t>(chunk));
    }
    advanceStream(s, chunk);
    offset -= chunk;
  }
  return (s->flags & STREAM_ERROR) ? -1 : 0;
}

int skipStreamSeek(Stream* s, int32_t n) {
  if (n < 0) {
    Error("skipStream: negative count (%d)\n", static_cast<int>(n));
    s->flags |= STREAM_ERROR;
    return 1;
  }
  if (s->bufCnt >= n) {
    advanceStream(s, n);
    return 0;
  }
  if (seekStream(s, n, 1) < 0) return 1;
  // A skip over a pipe that ran into the end of the input passed over bytes that were never
  // there. (A seek past the end of a file shows at the next read.)
  if (s->flags & STREAM_EOF) {
    if (!(s->flags & STREAM_ERROR)) {
      Error("skipStream: premature EOF (%d bytes requested)\n", static_cast<int>(n));
      dumpStream(s);
      s->flags |= STREAM_ERROR;
    }
    return 1;
  }
  return 0;
}
