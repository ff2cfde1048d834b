// A buffer of fixed-size items over a file descriptor: take items to read, put items to write.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

struct FileStream;

using FillRtn = uint8_t* (*)(FileStream* s);
using FlushRtn = uint8_t* (*)(FileStream* s, int final);
using StreamHook = void (*)(uint8_t* pos, int32_t count);

constexpr int STREAM_MAX_IO = 32767;   // the largest single read or write

// Where a flush can, its writes start and end on multiples of this many bytes of the file: the
// kernel takes a good fifth less time over 16 KiB-aligned writes than over writes of 32766 bytes
// that start and end inside a page, and 16 KiB is the largest aligned size within one transfer.
constexpr int STREAM_ALIGN = 16384;

// A stream whose buffer holds at least this many bytes writes in that aligned pattern, keeping
// back what lies past the last multiple of STREAM_ALIGN for the next flush; smaller buffers
// write all they hold at every flush.
constexpr int STREAM_ALIGNED_LOAD = 3 * STREAM_ALIGN;

// Items in the stream of an image file. A detailed image has a run for nearly every pixel, and
// with a few hundred items a load the system calls would cost as much as the work on the
// pixels. A read moves one largest transfer; a flush writes 48 KiB in three aligned writes and
// keeps back less than two items, so the buffer holds 48 KiB and two items more (within the
// image programs' largest block of 65500 bytes).
inline int32_t imageStreamItems(int itemSize) { return STREAM_ALIGNED_LOAD / itemSize + 2; }

struct FileStream : Object {
  int32_t nItems;      // capacity of the buffer in items
  uint8_t* base;       // start of the buffer
  uint8_t* next;       // next item; null right after openFileStream
  int32_t left;        // reading: items not taken yet; writing: free slots; -1 when exhausted
  int16_t itemSize;    // bytes per item
  int32_t limit;       // most items the stream may move in all; 0 or less: no limit
  int32_t done;        // items moved between buffer and file since openFileStream
  FillRtn fill;        // refills the buffer (fileFill)
  FlushRtn flush;      // writes the buffer (fileFlush)
  int16_t fd;          // file descriptor; -1 until openFileStream
  uint8_t* carry;      // reading: first byte of a partial item left by the last load
  int16_t nCarry;      // reading: bytes of that partial item; writing: bytes kept back at the
                       // start of the buffer by the last flush, written before the items
  StreamHook hook;     // called after each load and before each write; null by default
  int64_t filePos;     // writing: the file offset the buffer's first byte goes to; -1 until
                       // the first flush after openFileStream or a final flush asks the file
  const char* name;    // the file's name, for the messages of a failed transfer; null: none
                       // (the image that attaches the stream gives its own file name)
};

// A stream with its own buffer of nItems x itemSize bytes, or null after
// "setBuffer: size <= 0\n" when either is 0 or less.
FileStream* newFileStream(int32_t nItems, int16_t itemSize);

// Gives the stream a buffer (a new one when buf is null); 0, or 1 for sizes 0 or less.
int setBuffer(FileStream* s, uint8_t* buf, int32_t nItems, int16_t itemSize);

// Attaches a descriptor and starts counting; the first take calls fill or flush.
void openFileStream(FileStream* s, int fd, int32_t limit);

// Frees the buffer and the record; the descriptor stays open. Null is ignored.
void freeFileStream(FileStream* s);

// Refills the buffer; the first item, already taken, or null at the end of the data. A read
// that fails ends the run (1) after "fileFill: read error\n" and the system's reason.
uint8_t* fileFill(FileStream* s);

// Writes the buffer. final 0: the first slot of the emptied buffer, already taken; a buffer of
// STREAM_ALIGNED_LOAD bytes or more keeps back what lies past the file's last multiple of
// STREAM_ALIGN, and its first free slot follows those bytes. final 1: everything is written;
// null, with the whole buffer free for more puts. The file gets the same bytes either way. A
// write that fails ends the run as a write error (14) after "fileFlush: write error (<bytes>
// bytes)\n" and a line with the file's name and the system's reason.
uint8_t* fileFlush(FileStream* s, int final);

// The next item to read, or null at the end of the data.
inline uint8_t* getItem(FileStream* s) {
  if (--s->left < 0) return s->fill(s);
  uint8_t* item = s->next;
  s->next += s->itemSize;
  return item;
}

// The next free slot to write, or null.
inline uint8_t* putItem(FileStream* s) {
  if (--s->left < 0) return s->flush(s, 0);
  uint8_t* slot = s->next;
  s->next += s->itemSize;
  return slot;
}

// Up to max items (max at least 1) in one step, with their number in *n: the same as *n
// getItem calls, with the decrement, test and step done once for the whole span. Null as
// getItem.
inline uint8_t* takeSpan(FileStream* s, int32_t max, int32_t* n) {
  if (s->left > 0) {
    int32_t k = s->left < max ? s->left : max;
    uint8_t* items = s->next;
    s->next += k * s->itemSize;
    s->left -= k;
    *n = k;
    return items;
  }
  *n = 1;
  return getItem(s);
}

// Up to max free slots in one step: the same as *n putItem calls. Null as putItem.
inline uint8_t* putSpan(FileStream* s, int32_t max, int32_t* n) {
  if (s->left > 0) {
    int32_t k = s->left < max ? s->left : max;
    uint8_t* slots = s->next;
    s->next += k * s->itemSize;
    s->left -= k;
    *n = k;
    return slots;
  }
  *n = 1;
  return putItem(s);
}

// Hands back the last k items or slots of the span just taken (k at most its size, nothing
// taken or put since): the stream is as if only the others had been taken. A reader that asks
// for as many items as a scanline could need, and finds its end sooner, returns the rest.
inline void giveBack(FileStream* s, int32_t k) {
  s->next -= k * s->itemSize;
  s->left += k;
}
