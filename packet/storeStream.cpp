// Storing items: into the buffer, or straight to the descriptor above the cut-off.
#include <cerrno>
#include <cstring>

#include "packet/Item.h"
#include "runtime/Error.h"
#include "runtime/fullIO.h"

int storeItem(Stream* s, const void* src, uint32_t n) {
  if (n == 0) {
    Error("storeItem: item size is zero\n");
    return 1;
  }
  if ((s->flags & STREAM_FILE) && n > static_cast<uint32_t>(s->cutOff)) {
    // What is buffered goes first, so the bytes stay in order.
    if (flushStream(s)) return 1;
    if (writeFull(s->fd, src, n) != static_cast<long>(n)) {
      const int e = errno;
      Error("storeItem: error writing stream\n");
      errorReason("storeItem", e, s->name ? s->name : "");
      s->flags |= STREAM_ERROR;
      return 1;
    }
    s->totBytes = static_cast<int32_t>(static_cast<uint32_t>(s->totBytes) + n);
    return 0;
  }
  const uint8_t* from = static_cast<const uint8_t*>(src);
  if ((s->flags & STREAM_FILE) && static_cast<uint32_t>(s->bufCnt) < n && s->bufCnt > 0 &&
      !(s->flags & (STREAM_ERROR | STREAM_EOF))) {
    // The item fills up the room that is left, so that every write is of a whole buffer.
    int32_t part = s->bufCnt;
    memcpy(s->bufPtr, from, static_cast<size_t>(part));
    advanceStream(s, part);
    from += part;
    n -= static_cast<uint32_t>(part);
  }
  uint8_t* p = nextStoreItem(s, n);
  if (!p) return 1;
  memcpy(p, from, n);
  advanceStream(s, static_cast<int32_t>(n));
  return 0;
}
