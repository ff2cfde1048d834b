// Writing one scanline of count and colour-map entry records to a 2-byte-run image.
#include "image/TAVcodec.h"
#include "runtime/Error.h"

int TAVtbrun2fstrm(Image* img, int count, const tbrun* runs) {
  TAVImage* tav = tavImage(img);
  int fmt = tav->header->format;
  FileStream* s = nullptr;
  if (tavItems(fmt) == ITEMS_MAPRUN) s = codecStream(img, fmt);
  if (!s) {
    Error("TAVtbrun2fstrm: Unsupported image format '%s'\n", TAVputAsc(fmt));
    return -1;
  }
  if (count <= 0 || count > CODEC_MAX_COUNT) {
    Error("TAVtbrun2fstrm: Error bad record count (%d)\n", count);
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    const tbrun& r = runs[i];
    // The word has 7 bits for the count and 9 for the entry; more would corrupt the other.
    if (r.count > 127 || r.index > 511) {
      Error("TAVtbrun2fstrm: Error bad run (%d %d)\n", r.count, r.index);
      return -1;
    }
    if (r.count == 0) continue;  // no pixels: it would read back as damage
    uint8_t* slot = putItem(s);
    if (!slot) {
      Error("TAVtbrun2fstrm: Error in file write\n");
      return -1;
    }
    auto word = static_cast<uint16_t>(r.count << 9 | r.index);
    putLE16(slot, img->swapped ? TAVswapShort(word) : word);
  }
  return 0;
}
