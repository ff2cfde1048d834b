// Private helpers of the image library: little-endian fields and whole-block file I/O (the
// runtime's), seeks, and what the kinds share in streaming scanlines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/Image.h"
#include "runtime/byteOrder.h"
#include "runtime/fullIO.h"

// Positions fd at an absolute offset; 0, or -1 when the seek fails.
int seekTo(int fd, int64_t offset);

// Gives an image whose descriptor is open a stream of items of itemSize bytes over it.
void attachStream(Image* img, int itemSize);

// Takes the descriptor an image kind opened its input with (flags holding O_REGULAR_CHECK) as
// the image's: the file is read positioned, so it must be a regular file (a FIFO opened for it
// must not wait for a writer). 0, or 1 after "<who>: Error opening '%s'\n" (fd -1) or "<who>:
// '%s' is <kind>, not a regular file\n".
int keepPositionedInput(Image* img, int fd, const char* who, const char* name);

// Creates the file of an image kind that writes it positioned (a header completed at the end,
// levels prepared from the start): the output made through the run's files, read and write,
// emptied, and refused when it cannot be positioned. Sets the image's descriptor and format; 0,
// or 1 after "<who>: NULL image '%s'\n", "<who>: Cannot write '%s': a <kindName> needs a file
// that can be positioned\n" or "<who>: Error opening '%s'\n". The kind attaches its stream.
int createPositioned(Image* img, const char* name, int flags, int format, const char* who, const char* kindName);

// count rgba8 pixels as they lie in a stream of 4-byte items: taken into pixels, put from
// pixels, or count slots put of one colour. False when the stream ends or cannot be written.
inline bool takePixels(FileStream* s, int32_t count, rgba8* pixels) {
  for (int32_t i = 0; i < count;) {
    int32_t n;
    const uint8_t* items = takeSpan(s, count - i, &n);
    if (!items) return false;
    memcpy(pixels + i, items, static_cast<size_t>(n) * 4);
    i += n;
  }
  return true;
}
inline bool putPixels(FileStream* s, int32_t count, const rgba8* pixels) {
  for (int32_t i = 0; i < count;) {
    int32_t n;
    uint8_t* slots = putSpan(s, count - i, &n);
    if (!slots) return false;
    memcpy(slots, pixels + i, static_cast<size_t>(n) * 4);
    i += n;
  }
  return true;
}
inline bool putColour(FileStream* s, int32_t count, uint32_t col) {
  for (int32_t k = count; k > 0;) {
    int32_t n;
    uint8_t* slots = putSpan(s, k, &n);
    if (!slots) return false;
    for (int32_t j = 0; j < n; ++j) storePix(slots + 4 * j, col);
    k -= n;
  }
  return true;
}

// Records of equal neighbouring pixels, made as the pixels of a scanline come: add each pixel
// (the four bytes as one word, loadPix), then end after the last for the number of records.
struct RunMaker {
  explicit RunMaker(sbrun* out) : runs(out) {}
  void add(uint32_t pix) {
    if (run > 0 && pix == cur) {
      ++run;
      return;
    }
    if (run > 0) put();
    cur = pix;
    run = 1;
  }
  int end() {
    put();
    return n;
  }

 private:
  void put() {
    storePix(runs + n, cur);
    runs[n++].count = static_cast<uint16_t>(run);
  }
  sbrun* runs;
  int n = 0;
  uint32_t cur = 0;
  int run = 0;
};
