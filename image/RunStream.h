// Scanlines of 6-byte runs taken and put where they lie in the stream buffers: for a tool that
// combines run lists item by item (fusepic) and would otherwise copy every run into a list and
// out of it again. The tool walks the items itself, with the checks and the merging that the
// native scanline methods apply, and reports what they report through the calls below.
#pragma once

#include <bit>
#include <cstdint>

#include "image/FileStream.h"
#include "image/Image.h"

// The items and the record of a run hold the same bytes where 16-bit numbers are kept low byte
// first; elsewhere there is no such path.
constexpr bool RUN_ITEMS_ARE_RECORDS = std::endian::native == std::endian::little;

// The stream of an image whose scanlines fstrm2sbrun reads (reading) or sbrun2fstrm writes
// (writing) as 6-byte run items, with the same checks and merging as walking the items does;
// null for any other image, kind or format, and wherever RUN_ITEMS_ARE_RECORDS is false.
FileStream* runReadStream(Image* img);
FileStream* runWriteStream(Image* img);

// What fstrm2sbrun reports when a scanline's items fail it: a run of `run` pixels (0, or more
// than the `left` pixels left of the scanline), or the end of the data.
void reportBadRun(int run, int left);
void reportRunsEnd();

// What sbrun2fstrm reports when the stream yields no slot.
void reportRunsUnwritten();

// The bytes from where a reading stream started to the end of its file, asked of the file
// once, before the loads it is to judge; -1 for anything but a regular file.
int64_t streamDataBytes(const FileStream* s);

// Whether the next load of a stream whose file holds `data` bytes for it (streamDataBytes) gets
// an item at least, so that it can neither report the end of the data nor a partial item there.
// Nothing can be told of data -1: false.
inline bool nextLoadHasItem(const FileStream* s, int64_t data) {
  return data >= 0 && data - static_cast<int64_t>(s->done) * s->itemSize >= s->itemSize;
}
