// Opening and closing streams, refills and flushes, and the reservation slow paths.
#include "packet/Stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "packet/streamIo.h"
#include "runtime/Error.h"
#include "runtime/fullIO.h"
#include "runtime/getBytes.h"

namespace {

// Opening masks the caller's mode with these two bits, so other flags passed in it, such as
// STREAM_OWNBUF, never reach the new stream.
constexpr uint32_t RW_BITS = STREAM_READ | STREAM_WRITE;

void closeStreamMth(Object* obj) { closeStream(static_cast<Stream*>(obj)); }

// The system opens a stream for reading or for writing, never both: a stream with both bits
// would write its read-ahead back into the file when it is closed.
bool goodMode(uint32_t rw) { return rw == STREAM_READ || rw == STREAM_WRITE; }

// The stream starts with bufCnt 0, so on a file stream the first read or store takes the slow
// path. A first store then flushes zero bytes, which writes nothing but sets bufCnt to the full
// buffer size.
Stream* newStream(uint32_t flags) {
  Stream* s = static_cast<Stream*>(newObject(sizeof(Stream)));
  s->freeMth = closeStreamMth;
  s->flags = flags;
  s->bufBase = s->bufPtr = nullptr;
  s->bufSize = s->bufCnt = s->cutOff = 0;
  s->fd = -1;
  s->prevSrc = nullptr;
  s->totBytes = 0;
  s->name = nullptr;
  return s;
}

// Sets both bits, so code that tests only for the end of the input stops as well.
void fail(Stream* s) { s->flags |= STREAM_ERROR | STREAM_EOF; }

// How far a file descriptor stands beyond the end of its file; 0 when it does not, or when the
// descriptor is no regular file.
long pastEnd(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // A seek by 0 only asks for the position. If it fails, cur is -1, which is never beyond the
  // size, so the result is 0.
  off_t cur = lseek(fd, 0, SEEK_CUR);
  return cur > st.st_size ? static_cast<long>(cur - st.st_size) : 0;
}

}  // namespace

namespace streamio {

// Called when a read returned nothing. Seeking past the end of a regular file succeeds silently,
// so a skip that went too far shows only here: with the descriptor at 120 in a file of 100 bytes,
// 20 bytes are reported and the stream fails. Otherwise the end is clean and sets STREAM_EOF
// alone.
void endOfInput(Stream* s, const char* who) {
  s->bufCnt = 0;
  long past = (s->flags & STREAM_FILE) ? pastEnd(s->fd) : 0;
  if (past > 0) {
    Error("%s: premature EOF (%ld bytes skipped past the end)\n", who, past);
    dumpStream(s);
    fail(s);
    return;
  }
  s->flags |= STREAM_EOF;
}

}  // namespace streamio

Stream* fOpenStream(int fd, int32_t bufSize, uint32_t mode) {
  uint32_t rw = mode & RW_BITS;
  if (fd == -1) {
    Error("fOpenStream: bad file descriptor (%d)\n", fd);
    return nullptr;
  }
  if (bufSize <= 0) {
    Error("fOpenStream: buffer size <= 0 (%d)\n", static_cast<int>(bufSize));
    return nullptr;
  }
  if (!goodMode(rw)) {
    Error("fOpenStream: unknown r/w mode (%d)\n", static_cast<int>(rw));
    return nullptr;
  }
  Stream* s = newStream(rw | STREAM_FILE | STREAM_OWNBUF);
  s->bufBase = s->bufPtr = static_cast<uint8_t*>(getLBytes(static_cast<uint64_t>(bufSize)));
  s->bufSize = bufSize;
  // A buffer of 4096 bytes gets a cut-off of 2048, one of 512 bytes a cut-off of 512.
  s->cutOff = bufSize < STREAM_MAXCUTOFF ? bufSize : STREAM_MAXCUTOFF;
  s->fd = fd;
  return s;
}

Stream* sOpenStream(void* buffer, int32_t size, uint32_t mode) {
  uint32_t rw = mode & RW_BITS;
  if (!goodMode(rw)) {
    Error("newStream: unknown r/w mode (%d)\n", static_cast<int>(rw));
    return nullptr;
  }
  if (size <= 0) {
    Error("newStream: buffer size <= 0 (%d)\n", static_cast<int>(size));
    return nullptr;
  }
  uint32_t flags = rw | STREAM_STRING;
  if (!buffer) {
    buffer = getLBytes(static_cast<uint64_t>(size));
    // Only a buffer allocated here is marked as owned; one passed in remains the caller's to free
    // and must outlive the stream.
    flags |= STREAM_OWNBUF;
  }
  Stream* s = newStream(flags);
  s->bufBase = s->bufPtr = static_cast<uint8_t*>(buffer);
  s->bufSize = s->bufCnt = s->cutOff = size;
  return s;
}

void closeStream(Stream* s) {
  // The flush must come before the buffer is freed, since the last bytes written may exist only
  // there. Its result is not passed on; a caller that needs it calls flushStream first.
  if (s->flags & STREAM_WRITE) flushStream(s);
  if (s->flags & STREAM_OWNBUF) freeBytes(s->bufBase);
  freeObject(s);
}

int fillBuf(Stream* s) {
  s->bufCnt = 0;
  s->bufPtr = s->bufBase;
  // A string stream has nothing to refill from, so its empty buffer is its end. An earlier error
  // or end is final: the descriptor is not read again.
  if (s->flags & (STREAM_STRING | STREAM_ERROR | STREAM_EOF)) {
    s->flags |= STREAM_EOF;
    return -1;
  }
  if (!(s->flags & STREAM_READ)) {
    Error("fillBuf: not a read stream\n");
    fail(s);
    return -1;
  }
  // What the descriptor has, up to a buffer: a pipe is not waited on for more.
  long k = readAtLeast(s->fd, s->bufBase, 1, static_cast<size_t>(s->bufSize));
  if (k < 0) {
    // errno is saved first, because printing the message may change it.
    const int e = errno;
    Error("fillBuf: file read error\n");
    errorReason("fillBuf", e);
    fail(s);
    return -1;
  }
  if (k == 0) {
    streamio::endOfInput(s, "fillBuf");
    return -1;
  }
  // One byte is returned at once, so a read of 100 bytes leaves 99 unread.
  s->bufCnt = static_cast<int32_t>(k) - 1;
  // The byte handed out is consumed like any other: totBytes keeps counting the bytes read.
  s->totBytes = static_cast<int32_t>(static_cast<uint32_t>(s->totBytes) + 1u);
  return *s->bufPtr++;
}

int flushBuf(Stream* s, int c) {
  // flushStream leaves the count of a string stream alone, so this zero stands when the overflow
  // is reported; for a file stream the flush replaces it with the whole buffer size.
  s->bufCnt = 0;
  if (flushStream(s)) return -1;
  if (s->flags & STREAM_STRING) {
    Error("flushBuf: string overflow\n");
    fail(s);
    return -1;
  }
  *s->bufPtr++ = static_cast<uint8_t>(c);
  s->bufCnt = s->bufSize - 1;
  s->totBytes = static_cast<int32_t>(static_cast<uint32_t>(s->totBytes) + 1u);
  return c & 0xff;
}

int flushStream(Stream* s) {
  if (s->flags & (STREAM_ERROR | STREAM_EOF)) {
    s->flags |= STREAM_EOF;
    return 1;
  }
  if (!(s->flags & STREAM_WRITE)) {
    Error("flushStream: not a write stream\n");
    fail(s);
    return 1;
  }
  // The bytes of a string stream are already at their destination, and its remaining room must not
  // be reset.
  if (s->flags & STREAM_STRING) return 0;
  // The count is taken before bufPtr is rewound. The buffer is marked empty even if the write then
  // fails: those bytes are not retried, and the error flag makes later flushes return 1.
  size_t n = static_cast<size_t>(s->bufPtr - s->bufBase);
  s->bufPtr = s->bufBase;
  s->bufCnt = s->bufSize;
  if (n > 0 && writeFull(s->fd, s->bufBase, n) != static_cast<long>(n)) {
    const int e = errno;
    Error("flushStream: file write error\n");
    errorReason("flushStream", e, s->name ? s->name : "");
    fail(s);
    return 1;
  }
  return 0;
}

// Bypasses the buffer and leaves bufPtr and bufCnt alone. The descriptor stands after the buffered
// bytes, so a caller must use or keep those first to preserve the order.
uint32_t readStream(Stream* s, void* dst, uint32_t n) {
  if (!(s->flags & STREAM_READ)) {
    Error("readStream: not an input stream\n");
    s->flags |= STREAM_ERROR;
    return 0;
  }
  long got = readFull(s->fd, dst, n);
  if (got < 0) {
    const int e = errno;
    Error("readStream: error reading stream\n");
    errorReason("readStream", e);
    s->flags |= STREAM_ERROR;
    return 0;
  }
  // A short count does not set the flag; only a read that gets nothing does.
  if (got == 0 && n > 0) s->flags |= STREAM_EOF;
  return static_cast<uint32_t>(got);
}

uint8_t* nextFetchItemFill(Stream* s, uint32_t n) {
  if (s->flags & (STREAM_ERROR | STREAM_EOF)) return nullptr;
  // A request for 0 bytes always ends here, so need is at least 1 below.
  if (static_cast<uint32_t>(s->bufCnt) >= n) return s->bufPtr;
  if (s->flags & STREAM_STRING) {
    if (s->bufCnt == 0) {
      s->flags |= STREAM_EOF;
      return nullptr;
    }
    Error("nextFetchItem: premature EOF (%d bytes requested)\n", static_cast<int>(n));
    // The dump comes before the flags and the count change, so it shows the stream as the failure
    // found it.
    dumpStream(s);
    fail(s);
    s->bufCnt = 0;
    return nullptr;
  }
  if (n > static_cast<uint32_t>(s->bufSize)) {
    Error("nextFetchItem: item too big for stream buffer (%u > %d)\n", static_cast<unsigned>(n),
          static_cast<int>(s->bufSize));
    s->flags |= STREAM_ERROR;
    return nullptr;
  }
  uint32_t left = static_cast<uint32_t>(s->bufCnt);
  // The unread tail moves to the front to make the item contiguous; memmove is needed as the two
  // ranges may overlap. With 10 bytes left of a 4096-byte buffer and n 50, need is 40 and up to
  // 4086 bytes are read behind the tail. Pointers fetched earlier are no longer valid after this.
  if (left > 0 && s->bufPtr != s->bufBase) memmove(s->bufBase, s->bufPtr, left);
  s->bufPtr = s->bufBase;
  uint32_t need = n - left;
  uint32_t got = readStream(s, s->bufBase + left, static_cast<uint32_t>(s->bufSize) - left);
  if (got >= need) {
    s->bufCnt = static_cast<int32_t>(left + got);
    return s->bufBase;
  }
  if (s->flags & STREAM_ERROR) {  // the read error has been reported
    s->flags |= STREAM_EOF;
    s->bufCnt = 0;
    return nullptr;
  }
  // Nothing buffered and nothing read means the input ended between items. Any other shortage cuts
  // an item: with n 8, 3 bytes left and 2 read, the message below gives need, 5.
  if (left == 0 && got == 0) {
    streamio::endOfInput(s, "nextFetchItem");
    return nullptr;
  }
  Error("nextFetchItem: premature EOF (%d bytes requested)\n", static_cast<int>(need));
  dumpStream(s);
  fail(s);
  s->bufCnt = 0;
  return nullptr;
}

uint8_t* nextStoreItemFlush(Stream* s, uint32_t n) {
  // This refusal sets no flag, so the stream stays usable.
  if (n == 0) {
    Error("nextStoreItem: item size is zero\n");
    return nullptr;
  }
  if (static_cast<uint32_t>(s->bufCnt) >= n) return s->bufPtr;
  if (s->flags & STREAM_STRING) {
    Error("nextStoreItem: attempt to write past EOS\n");
    fail(s);
    return nullptr;
  }
  // A failed flush has been reported (or the stream had failed before): no room.
  if (flushStream(s)) return nullptr;
  // After the flush bufCnt equals bufSize, so this compares the item with the whole buffer.
  if (static_cast<uint32_t>(s->bufCnt) < n) {
    Error("nextStoreItem: item too big for stream buffer (%u > %d)\n", static_cast<unsigned>(n),
          static_cast<int>(s->bufCnt));
    s->flags |= STREAM_ERROR;
    return nullptr;
  }
  return s->bufPtr;
}

void dumpStream(const Stream* s) {
  // Keeps the low 32 bits of an address to suit the %x format, so on a 64-bit system the printed
  // pointers may be shortened.
  auto addr = [](const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); };
  Error("stream 0x%x:\n", addr(s));
  Error("\tflags:\t0x%x\n", static_cast<unsigned>(s->flags));
  Error("\tbufBase:\t0x%x\n", addr(s->bufBase));
  Error("\tbufPtr:\t0x%x\n", addr(s->bufPtr));
  Error("\tbufSize:\t%d\n", static_cast<int>(s->bufSize));
  Error("\tbufCnt:\t%d\n", static_cast<int>(s->bufCnt));
  Error("\tcutOff:\t%d\n", static_cast<int>(s->cutOff));
  Error("\ttotBytes:\t%d\n", static_cast<int>(s->totBytes));
  Error("\tfd:\t%d\n", static_cast<int>(s->fd));
}
