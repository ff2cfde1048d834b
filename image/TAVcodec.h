// Private to the native codecs: the checks every scanline call makes before it moves pixels.
#pragma once

#include "image/FileStream.h"
#include "image/TAVImage.h"

// The largest count a scanline call takes: the 16-bit pixel counts of the image record.
constexpr int CODEC_MAX_COUNT = 32767;

// The image's stream when it carries items of the header format's size, else null: a stream
// of another item size (a format changed after opening) would be read past its items.
inline FileStream* codecStream(Image* img, int fmt) {
  FileStream* s = img->stream;
  return s && s->itemSize == TAVitemSize(fmt) ? s : nullptr;
}

// Colour-map entry e of the image, or null when the image holds fewer entries.
inline const rgba8* cmapEntry(const TAVImage* tav, int e) {
  return tav->cmap && e < tav->cmapCount && e < TAV_CMAP_ENTRIES ? &tav->cmap[e] : nullptr;
}

// The 2-byte run word of an item, in the file's byte order.
inline unsigned runWord(const uint8_t* item, int swapped) {
  return swapped ? (static_cast<unsigned>(item[0]) << 8) | item[1]
                 : (static_cast<unsigned>(item[1]) << 8) | item[0];
}
