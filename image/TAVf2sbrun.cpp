// Reading one scanline of a native image as runs of equal colour.
#include "image/TAVcodec.h"
#include "image/imageIO.h"
#include "runtime/Error.h"

namespace {

inline void setRun(sbrun* r, uint32_t col, int count) {
  memcpy(r, &col, 4);
  r->count = static_cast<uint16_t>(count);
}

}  // namespace

// Runs that are empty or cross the scanline's end are refused, so the records never
// outnumber the pixels asked for.
int TAVfstrm2sbrun(Image* img, int count, sbrun* runs) {
  const char* const who = "TAVfstrm2sbrun";
  TAVImage* tav = tavImage(img);
  if (count <= 0 || count > CODEC_MAX_COUNT) {
    Error("TAVfstrm2sbrun: Error bad pixel count (%d)\n", count);
    return -1;
  }
  int fmt = tav->header->format;
  int n = 0;
  if (fmt == TAVIMG_COLORMAP) {
    const rgba8* e = nextCmapRow(tav, who);
    if (!e) return -1;
    setRun(runs, loadPix(e), count);
    return 1;
  }
  FileStream* s = readerStream(img, fmt, who);
  if (!s) return -1;

  switch (tavItems(fmt)) {
    case ITEMS_RUN6: {
      int left = count;
      while (left > 0) {
        uint8_t* item = getItem(s);
        if (!item) goto readError;
        int run = getLE16(item + 4);
        if (!runFits(run, left, who)) return -1;
        setRun(runs + n++, loadPix(item), run);
        left -= run;
      }
      break;
    }
    case ITEMS_MAPRUN: {
      int left = count;
      while (left > 0) {
        uint8_t* item = getItem(s);
        if (!item) goto readError;
        unsigned word = runWord(item, img->swapped);
        int run = static_cast<int>(word >> 9);
        if (!runFits(run, left, who)) return -1;
        const rgba8* e = runEntry(tav, static_cast<int>(word & 0x1FF), who);
        if (!e) return -1;
        setRun(runs + n++, loadPix(e), run);
        left -= run;
      }
      break;
    }
    case ITEMS_GREY: {  // grey bytes: the byte in all four channels
      RunMaker made(runs);
      for (int i = 0; i < count;) {
        int32_t k;
        const uint8_t* items = takeSpan(s, count - i, &k);
        if (!items) goto readError;
        for (int j = 0; j < k; ++j) made.add(items[j] * 0x01010101u);
        i += k;
      }
      n = made.end();
      break;
    }
    default: {  // rgba8 items
      RunMaker made(runs);
      for (int i = 0; i < count;) {
        int32_t k;
        const uint8_t* items = takeSpan(s, count - i, &k);
        if (!items) goto readError;
        for (int j = 0; j < k; ++j) made.add(loadPix(items + 4 * j));
        i += k;
      }
      n = made.end();
      break;
    }
  }
  if (img->compact) compactsbrun(runs, &n);
  return n;

readError:
  Error("TAVfstrm2sbrun: Error in file read\n");
  return -1;
}
