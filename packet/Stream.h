// Buffered byte streams over a file descriptor (file streams) or a block of memory (string
// streams), for reading or for writing: the channel under every scene packet file.
//
// Readers ask for n contiguous bytes with nextFetchItem, writers for room for n bytes with
// nextStoreItem; either then commits the bytes with advanceStream. Both primitives take the fast
// path inline (the bytes or the room are already at bufPtr) and call the slow path only to refill
// or to flush. Streams on descriptors 0 and 1 are taken as pipes: they only skip forward.
//
// A stream never closes its descriptor: whoever opened it closes it.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

// Stream flags; the open mode of callers uses STREAM_READ or STREAM_WRITE.
enum : uint32_t {
  STREAM_STRING = 0x01,  // the buffer is the whole data; there is no descriptor
  STREAM_FILE = 0x02,    // file stream over fd
  STREAM_ERROR = 0x04,   // an error happened
  STREAM_EOF = 0x08,     // the end of the input was reached (set with STREAM_ERROR by most failures)
  STREAM_READ = 0x10,    // input stream
  STREAM_WRITE = 0x20,   // output stream
  STREAM_OWNBUF = 0x40   // the buffer belongs to the stream and is freed by closeStream
};

constexpr int32_t STREAM_BUFSIZE = 4096;  // the buffer of every stream the programs open
constexpr int32_t STREAM_MAXCUTOFF = 2048;  // largest cut-off of a file stream

struct Stream : Object {   // freeMth closes the stream (closeStream)
  uint32_t flags;          // STREAM_* bits
  uint8_t* bufBase;        // start of the buffer
  uint8_t* bufPtr;         // next byte to read, or next free byte to write
  int32_t bufSize;         // buffer size, > 0
  int32_t bufCnt;          // input: bytes unread in the buffer; output: room left in it
  int32_t cutOff;          // items above this size move straight to or from the descriptor
  int32_t fd;              // file descriptor of a file stream; -1 otherwise
  Stream* prevSrc;         // the source under this one on a packet filter's include stack
  int32_t totBytes;        // bytes consumed (input) or produced (output) since opening
  const char* name;        // the file's name for the messages of a failed write; null: none
                           // (whoever opens an output stream over a named file may set it)
};

// A new file stream over fd with a buffer of bufSize bytes, for mode STREAM_READ or STREAM_WRITE;
// null after a message. The cut-off is the smaller of bufSize and 2048.
Stream* fOpenStream(int fd, int32_t bufSize, uint32_t mode);

// A new string stream over buffer (null: a new buffer of size bytes that the stream owns). An
// input string stream offers all size bytes for reading, an output one size bytes of room.
Stream* sOpenStream(void* buffer, int32_t size, uint32_t mode);

// Flushes an output stream, frees an owned buffer and the stream. The descriptor stays open.
void closeStream(Stream* s);

// Slow path of byte reading: refills the buffer; the next byte (0..255) or -1.
int fillBuf(Stream* s);
// Slow path of byte writing: writes out the buffer, then stores c; c (0..255) or -1.
int flushBuf(Stream* s, int c);
// Writes out the buffered bytes of an output stream; 0, or 1 on failure. A failed write of a
// file stream says so ("flushStream: file write error\n"), with the system's reason and the
// file's name on a second line; every failed read or write of a file stream gives its reason.
int flushStream(Stream* s);

// Repositions the stream: mode 0 from the beginning, 1 from the current position. The new
// position (totBytes of a file stream, the offset in the buffer of a string stream) or -1.
long seekStream(Stream* s, long offset, int mode);
// The forward skip of seekStream on descriptors 0 and 1; 0 or -1.
int pipeSeek(Stream* s, long offset, int mode);

// Reads up to n bytes from the descriptor straight into dst; the count read. totBytes is the
// caller's to update.
uint32_t readStream(Stream* s, void* dst, uint32_t n);

// Prints the stream's fields through Error.
void dumpStream(const Stream* s);

// Commits n bytes at bufPtr that the caller has read or written.
inline void advanceStream(Stream* s, int32_t n) {
  s->bufPtr += n;
  s->bufCnt -= n;
  s->totBytes = static_cast<int32_t>(static_cast<uint32_t>(s->totBytes) + static_cast<uint32_t>(n));
}

// The slow paths of the reservations below.
uint8_t* nextFetchItemFill(Stream* s, uint32_t n);
uint8_t* nextStoreItemFlush(Stream* s, uint32_t n);
int skipStreamSeek(Stream* s, int32_t n);

// A pointer to n contiguous unread bytes at bufPtr, refilling the buffer when needed, or null
// (a clean end of input sets STREAM_EOF only; a premature one STREAM_ERROR too, with a message).
// Does not consume the bytes.
inline uint8_t* nextFetchItem(Stream* s, uint32_t n) {
  if (!(s->flags & (STREAM_ERROR | STREAM_EOF)) && static_cast<uint32_t>(s->bufCnt) >= n) return s->bufPtr;
  return nextFetchItemFill(s, n);
}

// A pointer to room for n bytes at bufPtr, flushing the buffer when needed, or null. Does not
// commit the bytes.
inline uint8_t* nextStoreItem(Stream* s, uint32_t n) {
  if (n != 0 && static_cast<uint32_t>(s->bufCnt) >= n) return s->bufPtr;
  return nextStoreItemFlush(s, n);
}

// Skips n input bytes: within the buffer when they are there, else by a relative seek (a read
// on a pipe). 0, or 1 when the skip failed or the input ended before n bytes were passed.
inline int skipStream(Stream* s, int32_t n) {
  if (n >= 0 && s->bufCnt >= n) {
    advanceStream(s, n);
    return 0;
  }
  return skipStreamSeek(s, n);
}

// Byte at a time: the next input byte (0..255) or -1; writes c and returns it (0..255) or -1.
inline int streamGetc(Stream* s) {
  if (s->bufCnt > 0) {
    --s->bufCnt;
    s->totBytes = static_cast<int32_t>(static_cast<uint32_t>(s->totBytes) + 1u);
    return *s->bufPtr++;
  }
  return fillBuf(s);
}
inline int streamPutc(Stream* s, int c) {
  if (s->bufCnt > 0) {
    --s->bufCnt;
    s->totBytes = static_cast<int32_t>(static_cast<uint32_t>(s->totBytes) + 1u);
    *s->bufPtr++ = static_cast<uint8_t>(c);
    return c & 0xff;
  }
  return flushBuf(s, c);
}
