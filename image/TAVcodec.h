// Private to the native kind: its stream, and the checks every scanline call makes before it
// moves pixels. Where a routine's messages come from here, who names the routine in them.
#pragma once

#include "image/FileStream.h"
#include "image/TAVImage.h"
#include "runtime/byteOrder.h"

// The largest count a scanline call takes: the 16-bit pixel counts of the image record.
constexpr int CODEC_MAX_COUNT = 32767;

// Gives an image opened or created in format fmt its stream over the descriptor; 1 after
// "<who>: Unsupported image format" when the format has no items to stream.
int openTAVStream(Image* img, int fmt, const char* who);

// The image's stream when it carries items of the header format's size, else null: a stream
// of another item size (a format changed after opening) would be read past its items.
inline FileStream* codecStream(Image* img, int fmt) {
  FileStream* s = img->stream;
  return s && s->itemSize == TAVitemSize(fmt) ? s : nullptr;
}

// The stream the pixel readers (as rgba8 pixels, as runs) take the items of format fmt from:
// the formats read from stream items (FMT_READ). Null after "<who>: Unsupported image format"
// for any other format or a stream of another item size.
FileStream* readerStream(Image* img, int fmt, const char* who);

// Colour-map entry e of the image, or null when the image holds fewer entries.
inline const rgba8* cmapEntry(const TAVImage* tav, int e) {
  return tav->cmap && e < tav->cmapCount && e < TAV_CMAP_ENTRIES ? &tav->cmap[e] : nullptr;
}

// A colour-map image is read an entry a scanline, every pixel of it that colour: the entry of
// the next scanline, counted as read, or null after the message when the map holds no more.
const rgba8* nextCmapRow(TAVImage* tav, const char* who);

// The messages of the two checks below: null and false.
const rgba8* entryBeyondMap(const TAVImage* tav, int entry, const char* who);
bool badRun(int run, int left, const char* who);

// The colour-map entry of a 2-byte run, or null after the message when the map is shorter.
inline const rgba8* runEntry(const TAVImage* tav, int entry, const char* who) {
  const rgba8* e = cmapEntry(tav, entry);
  return e ? e : entryBeyondMap(tav, entry, who);
}

// A run must fit in what is left of the scanline: runs never cross a scanline's end, so an
// empty or longer one comes from a damaged file or a caller asking for too few pixels. False
// after the message.
inline bool runFits(int run, int left, const char* who) {
  return (run > 0 && run <= left) || badRun(run, left, who);
}

// The 2-byte run word of an item, in the file's byte order.
inline unsigned runWord(const uint8_t* item, int swapped) {
  uint16_t word = getLE16(item);
  return swapped ? TAVswapShort(word) : word;
}
