// Reading one scanline of a native image as rgba8 pixels.
#include "image/TAVcodec.h"
#include "image/TAVrun6.h"
#include "image/imageIO.h"
#include "runtime/Error.h"

// Fills pixels by the kind of item the format stores, and reports each failure with a message and
// -1. A colour-map image is answered from the next map row without touching the stream; every
// other format reads through the stream from readerStream. The success value is positive but not
// uniform: 1 for a colour-map row, the number of runs for map runs, and count for the rest.
int TAVfstrm2rgba8(Image* img, int count, rgba8* pixels) {
  const char* const who = "TAVfstrm2rgba8";
  TAVImage* tav = tavImage(img);
  if (count <= 0 || count > CODEC_MAX_COUNT) {
    Error("TAVfstrm2rgba8: Error bad pixel count (%d)\n", count);
    return -1;
  }
  int fmt = tav->header->format;
  if (fmt == TAVIMG_COLORMAP) {
    const rgba8* e = nextCmapRow(tav, who);
    if (!e) return -1;
    for (int i = 0; i < count; ++i) pixels[i] = *e;
    return 1;
  }
  FileStream* s = readerStream(img, fmt, who);
  if (!s) return -1;

  switch (tavItems(fmt)) {
    case ITEMS_RUN6: {
      int got = TAVtakePixelRuns(s, count, pixels, who);
      if (got < 0) return -1;
      // Zero means the data ended and nothing was reported yet, so it leaves the switch for the
      // shared message; a negative result has already been reported.
      if (got == 0) break;
      return count;
    }
    case ITEMS_MAPRUN: {
      int left = count, runs = 0;
      rgba8* out = pixels;
      while (left > 0) {
        uint8_t* item = getItem(s);
        if (!item) break;
        unsigned word = runWord(item, img->swapped);
        // The top 7 bits are the run and the low 9 the map entry: 0x0605 gives 3 pixels of entry
        // 5.
        int run = static_cast<int>(word >> 9);
        if (!runFits(run, left, who)) return -1;
        const rgba8* e = runEntry(tav, static_cast<int>(word & 0x1FF), who);
        if (!e) return -1;
        uint32_t col = loadPix(e);
        for (int i = 0; i < run; ++i) storePix(out + i, col);
        out += run;
        left -= run;
        ++runs;
      }
      // A null item only left the loop; pixels still owed show that the data ended early.
      if (left > 0) break;
      return runs;
    }
    case ITEMS_GREY:
      for (int i = 0; i < count;) {
        int32_t n;
        const uint8_t* items = takeSpan(s, count - i, &n);
        if (!items) goto readError;
        for (int k = 0; k < n; ++k) {
          uint8_t g = items[k];
          pixels[i + k] = rgba8{g, g, g, g};
        }
        i += n;
      }
      return count;
    default:  // rgba8 items: the bytes as they lie
      if (!takePixels(s, count, pixels)) break;
      return count;
  }
readError:
  Error("TAVfstrm2rgba8: Error in file read\n");
  return -1;
}
