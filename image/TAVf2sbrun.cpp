// Reading one scanline of a native image as runs of equal colour.
#include "image/TAVcodec.h"
#include "image/TAVrun6.h"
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
      // Merged as the runs come: stored runs may repeat a colour.
      n = TAVtakeRecordRuns(s, count, runs, img->compact != 0, who);
      if (n < 0) return -1;
      if (n == 0) goto readError;
      return n;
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
    // The run maker's records are already maximal: they need no merging.
    case ITEMS_GREY: {  // grey bytes: the byte in all four channels
      RunMaker made(runs);
      for (int i = 0; i < count;) {
        int32_t k;
        const uint8_t* items = takeSpan(s, count - i, &k);
        if (!items) goto readError;
        for (int j = 0; j < k; ++j) made.add(items[j] * 0x01010101u);
        i += k;
      }
      return made.end();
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
      return made.end();
    }
  }
  if (img->compact) compactsbrun(runs, &n);
  return n;

readError:
  Error("TAVfstrm2sbrun: Error in file read\n");
  return -1;
}
