// The buffered item stream: whole-buffer reads and writes of at most 32767 bytes each (through
// the runtime's whole transfers), with a partial item at the end of a load carried to the next.
#include "image/FileStream.h"

#include <cerrno>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/fullIO.h"
#include "runtime/getBytes.h"

namespace {

void freeStreamObject(Object* obj) { freeFileStream(static_cast<FileStream*>(obj)); }

}  // namespace

int setBuffer(FileStream* s, uint8_t* buf, int32_t nItems, int16_t itemSize) {
  if (nItems <= 0 || itemSize <= 0) {
    Error("setBuffer: size <= 0\n");
    return 1;
  }
  if (!buf) buf = static_cast<uint8_t*>(getLBytes(static_cast<uint64_t>(nItems) * itemSize));
  s->base = s->next = buf;
  s->nItems = nItems;
  s->itemSize = itemSize;
  s->left = 0;
  return 0;
}

FileStream* newFileStream(int32_t nItems, int16_t itemSize) {
  FileStream* s = static_cast<FileStream*>(newObject(sizeof(FileStream)));
  s->freeMth = freeStreamObject;
  s->base = s->next = nullptr;
  s->nItems = 0;
  s->itemSize = 0;
  s->left = 0;
  s->fd = -1;
  s->limit = 0;
  s->done = 0;
  s->carry = nullptr;
  s->nCarry = 0;
  s->fill = fileFill;
  s->flush = fileFlush;
  s->hook = nullptr;
  s->name = nullptr;
  if (setBuffer(s, nullptr, nItems, itemSize)) {
    freeObject(s);
    return nullptr;
  }
  return s;
}

void openFileStream(FileStream* s, int fd, int32_t limit) {
  s->fd = static_cast<int16_t>(fd);
  s->limit = limit;
  s->done = 0;
  s->nCarry = 0;
  s->carry = nullptr;
  s->next = nullptr;
  s->left = 0;
}

void freeFileStream(FileStream* s) {
  if (!s) return;
  if (s->base) freeBytes(s->base);
  freeObject(s);
}

uint8_t* fileFill(FileStream* s) {
  int64_t items = s->nItems;
  if (s->limit > 0 && static_cast<int64_t>(s->limit) - s->done < items)
    items = static_cast<int64_t>(s->limit) - s->done;
  int64_t want = items * s->itemSize;
  if (want <= 0) {
    Error("fileFill: attempt to read past EOS\n");
    ourExit(EXIT_RESOURCE);
  }
  if (want > STREAM_MAX_IO) want = STREAM_MAX_IO;

  s->next = s->base;
  int32_t held = s->nCarry;
  if (held > 0) memmove(s->base, s->carry, static_cast<size_t>(held));
  s->carry = s->base;
  long got = readAtLeast(s->fd, s->base + held, static_cast<size_t>(s->itemSize - held),
                         static_cast<size_t>(want - held));
  if (got < 0) {
    const int e = errno;
    Error("fileFill: read error\n");
    if (s->name) errorReason("fileFill", e, s->name);
    else errorReason("fileFill", e);
    ourExit(EXIT_RESOURCE);
  }
  held += static_cast<int32_t>(got);
  if (held < s->itemSize) {
    if (held != 0) Error("fileFill: extra bytes at EOF\n");
    return nullptr;
  }

  s->left = held / s->itemSize;
  s->nCarry = static_cast<int16_t>(held % s->itemSize);
  s->carry = s->base + held - s->nCarry;
  if (s->hook) s->hook(s->next, s->left);
  s->done += s->left;
  s->left -= 1;
  s->next += s->itemSize;
  return s->base;
}

uint8_t* fileFlush(FileStream* s, int final) {
  int32_t items = !s->next ? 0 : final ? s->nItems - s->left : s->nItems;
  if (s->limit > 0 && s->limit - s->done < items) {
    Error("fileFlush: Attempt to write past EOS\n");
    items = s->limit - s->done > 0 ? s->limit - s->done : 0;
  }
  if (items > 0 && s->hook) s->hook(s->base, items);

  const uint8_t* from = s->base;
  int64_t bytes = static_cast<int64_t>(items) * s->itemSize;
  while (bytes > 0) {
    size_t chunk = static_cast<size_t>(bytes > STREAM_MAX_IO ? STREAM_MAX_IO : bytes);
    if (writeFull(s->fd, from, chunk) != static_cast<long>(chunk)) {
      const int e = errno;
      Error("fileFlush: write error (%d bytes)\n", static_cast<int>(chunk));
      errorReason("fileFlush", e, s->name ? s->name : "");
      ourExit(EXIT_WRITE);
    }
    from += chunk;
    bytes -= static_cast<int64_t>(chunk);
  }

  s->done += items;
  s->left = s->nItems;
  s->next = s->base;
  if (final) return nullptr;
  s->left -= 1;
  s->next += s->itemSize;
  return s->base;
}
