// Fetching items: from the buffer, through a refill, or straight from the descriptor.
#include <cstring>

#include "packet/Item.h"
#include "packet/streamIo.h"
#include "runtime/Error.h"

// Delivers an item in up to two parts: what the buffer holds, then the rest through a refill or,
// above cutOff, straight into dst. With 100 bytes buffered and a cutOff of 2048, a request for
// 3000 copies 100 and reads 2900 directly. A failed call may already have consumed bytes and
// filled part of dst.
int fetchItem(Stream* s, void* dst, uint32_t n) {
  if (s->flags & (STREAM_ERROR | STREAM_EOF)) return 1;
  uint8_t* d = static_cast<uint8_t*>(dst);
  uint32_t have = static_cast<uint32_t>(s->bufCnt);
  if (n <= have) {
    if (n) memcpy(d, s->bufPtr, n);
    advanceStream(s, static_cast<int32_t>(n));
    return 0;
  }
  if (have) {
    memcpy(d, s->bufPtr, have);
    advanceStream(s, static_cast<int32_t>(have));
  }
  uint32_t got = have;
  uint32_t rest = n - have;
  if (s->flags & STREAM_FILE) {
    if (rest <= static_cast<uint32_t>(s->cutOff)) {
      if (const uint8_t* p = nextFetchItem(s, rest)) {
        memcpy(d + got, p, rest);
        advanceStream(s, static_cast<int32_t>(rest));
        return 0;
      }
    } else {
      uint32_t k = readStream(s, d + got, rest);
      s->totBytes = static_cast<int32_t>(static_cast<uint32_t>(s->totBytes) + k);
      if (k == rest) return 0;
      if (k == 0 && got == 0 && !(s->flags & STREAM_ERROR)) {
        streamio::endOfInput(s, "fetchItem");
        return 1;
      }
      got += k;
    }
  }
  // With got above 0 the input ended inside the item, which is an error, not a clean end.
  if (!(s->flags & STREAM_ERROR) && got > 0) {
    Error("fetchItem: premature EOF (%d bytes requested)\n", static_cast<int>(n));
    dumpStream(s);
    s->flags |= STREAM_ERROR;
  }
  s->flags |= STREAM_EOF;
  s->bufCnt = 0;
  return 1;
}
