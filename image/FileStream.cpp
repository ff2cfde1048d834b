// The buffered item stream: whole-buffer reads and writes of at most 32767 bytes each (through
// the runtime's whole transfers), with a partial item at the end of a load carried to the next,
// and the writes of a large buffer laid on 16 KiB boundaries of the file.
#include "image/FileStream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/fullIO.h"
#include "runtime/getBytes.h"

namespace {

void freeStreamObject(Object* obj) { freeFileStream(static_cast<FileStream*>(obj)); }

}  // namespace

// Sizes are tested before anything is stored, so a refused call leaves the stream as it was.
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
  s->filePos = -1;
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
  s->filePos = -1;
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
  // The items put since the last flush follow the bytes it kept back.
  uint8_t* const items0 = s->base + s->nCarry;
  int32_t items = !s->next ? 0 : static_cast<int32_t>((s->next - items0) / s->itemSize);
  if (s->limit > 0 && s->limit - s->done < items) {
    Error("fileFlush: Attempt to write past EOS\n");
    items = s->limit - s->done > 0 ? s->limit - s->done : 0;
  }
  if (items > 0 && s->hook) s->hook(items0, items);

  const int64_t bytes = s->nCarry + static_cast<int64_t>(items) * s->itemSize;
  const int64_t capacity = static_cast<int64_t>(s->nItems) * s->itemSize;
  const bool aligned = capacity >= STREAM_ALIGNED_LOAD;
  int64_t pos = 0, cut = bytes;
  if (aligned) {
    // A descriptor that cannot tell its offset (a pipe) has no pages to align to: any start does.
    if (s->filePos < 0) {
      const off_t at = lseek(s->fd, 0, SEEK_CUR);
      s->filePos = at < 0 ? 0 : static_cast<int64_t>(at);
    }
    pos = s->filePos;
    if (!final) {
      const int64_t end = pos + bytes;
      cut = end - end % STREAM_ALIGN - pos;
      if (cut <= 0) cut = bytes;
    }
  }

  const uint8_t* from = s->base;
  for (int64_t left = cut; left > 0;) {
    int64_t n = aligned ? STREAM_ALIGN - (pos % STREAM_ALIGN) : STREAM_MAX_IO;
    if (n > left) n = left;
    const size_t chunk = static_cast<size_t>(n);
    if (writeFull(s->fd, from, chunk) != static_cast<long>(chunk)) {
      const int e = errno;
      Error("fileFlush: write error (%d bytes)\n", static_cast<int>(chunk));
      errorReason("fileFlush", e, s->name ? s->name : "");
      ourExit(EXIT_WRITE);
    }
    from += chunk;
    pos += n;
    left -= n;
  }

  // What lies past the last aligned offset waits at the start of the buffer for the next flush.
  const int32_t kept = static_cast<int32_t>(bytes - cut);
  if (kept > 0) memmove(s->base, s->base + cut, static_cast<size_t>(kept));
  s->nCarry = static_cast<int16_t>(kept);
  // After a final flush the caller may move the file: its offset is asked for again.
  s->filePos = final || !aligned ? -1 : pos;

  s->done += items;
  s->next = s->base + kept;
  s->left = static_cast<int32_t>((capacity - kept) / s->itemSize);
  if (final) return nullptr;
  uint8_t* slot = s->next;
  s->left -= 1;
  s->next += s->itemSize;
  return slot;
}
