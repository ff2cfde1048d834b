// Storing items: into the buffer, or straight to the descriptor above the cut-off.
#include <cstring>

#include "packet/Item.h"
#include "packet/streamIo.h"
#include "runtime/Error.h"

int storeItem(Stream* s, const void* src, uint32_t n) {
  if (n == 0) {
    Error("storeItem: item size is zero\n");
    return 1;
  }
  if ((s->flags & STREAM_FILE) && n > static_cast<uint32_t>(s->cutOff)) {
    // What is buffered goes first, so the bytes stay in order.
    if (flushStream(s)) return 1;
    if (!streamio::writeAll(s->fd, static_cast<const uint8_t*>(src), n)) {
      Error("storeItem: error writing stream\n");
      s->flags |= STREAM_ERROR;
      return 1;
    }
    s->totBytes = static_cast<int32_t>(static_cast<uint32_t>(s->totBytes) + n);
    return 0;
  }
  uint8_t* p = nextStoreItem(s, n);
  if (!p) return 1;
  memcpy(p, src, n);
  advanceStream(s, static_cast<int32_t>(n));
  return 0;
}
