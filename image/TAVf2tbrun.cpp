// Reading one scanline of a 2-byte-run image as count and colour-map entry records.
#include "image/TAVcodec.h"
#include "runtime/Error.h"

// Splits each stored word into a pixel count and a colour-map entry number, without looking the
// entry up, until the runs cover count pixels. Gives the number of records, or -1 after a message,
// when records already stored stay in runs.
int TAVfstrm2tbrun(Image* img, int count, tbrun* runs) {
  TAVImage* tav = tavImage(img);
  int fmt = tav->header->format;
  FileStream* s = nullptr;
  if (tavItems(fmt) == ITEMS_MAPRUN) s = codecStream(img, fmt);
  if (!s) {
    Error("TAVfstrm2tbrun: Unsupported image format '%s'\n", TAVputAsc(fmt));
    return -1;
  }
  if (count <= 0 || count > CODEC_MAX_COUNT) {
    Error("TAVfstrm2tbrun: Error bad pixel count (%d)\n", count);
    return -1;
  }
  int n = 0, left = count;
  while (left > 0) {
    uint8_t* item = getItem(s);
    if (!item) {
      Error("TAVfstrm2tbrun: Error in file read\n");
      return -1;
    }
    unsigned word = runWord(item, img->swapped);
    int run = static_cast<int>(word >> 9);
    if (!runFits(run, left, "TAVfstrm2tbrun")) return -1;
    // runFits refuses empty runs, so n cannot pass count.
    runs[n++] = tbrun{static_cast<uint8_t>(run), static_cast<uint16_t>(word & 0x1FF)};
    left -= run;
  }
  return n;
}
