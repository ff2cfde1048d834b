// Reading one scanline of a native image as rgba8 pixels.
#include "image/TAVcodec.h"
#include "image/imageIO.h"
#include "runtime/Error.h"

namespace {

int unsupported(int fmt) {
  Error("TAVfstrm2rgba8: Unsupported image format '%s'\n", TAVputAsc(fmt));
  return -1;
}

// A run must fit in what is left of the scanline: runs never cross a scanline's end, so a
// longer one comes from a damaged file or a caller asking for too few pixels.
int badRun(int run, int left) {
  if (run == 0)
    Error("TAVfstrm2rgba8: Error run of length 0\n");
  else
    Error("TAVfstrm2rgba8: Error run of %d pixels past the scanline end (%d left)\n", run, left);
  return -1;
}

}  // namespace

int TAVfstrm2rgba8(Image* img, int count, rgba8* pixels) {
  TAVImage* tav = tavImage(img);
  if (count <= 0 || count > CODEC_MAX_COUNT) {
    Error("TAVfstrm2rgba8: Error bad pixel count (%d)\n", count);
    return -1;
  }
  int fmt = tav->header->format;
  if (fmt == TAVIMG_COLORMAP) {
    const rgba8* e = cmapEntry(tav, tav->cmapIndex);
    if (!e) {
      Error("TAVfstrm2rgba8: Error colormap row %d beyond %d entries\n", tav->cmapIndex,
            tav->cmapCount);
      return -1;
    }
    for (int i = 0; i < count; ++i) pixels[i] = *e;
    ++tav->cmapIndex;
    return 1;
  }
  switch (fmt) {
    case TAVIMG_RGBA8PIX:
    case TAVIMG_TXRMAP:
    case TAVIMG_MIPMAP:
    case TAVIMG_ONEDRGBA8:
    case TAVIMG_MIPMAP_R_TXTR_ONLY:
    case TAVIMG_6LHRUN:
    case TAVIMG_2RUN:
    case TAVIMG_2RUNMAP:
    case TAVIMG_ONEDBYTE: break;
    default: return unsupported(fmt);
  }
  FileStream* s = codecStream(img, fmt);
  if (!s) return unsupported(fmt);

  switch (fmt) {
    case TAVIMG_6LHRUN: {
      int left = count;
      rgba8* out = pixels;
      while (left > 0) {
        uint8_t* item = getItem(s);
        if (!item) break;
        int run = item[4] | (item[5] << 8);
        if (run == 0 || run > left) return badRun(run, left);
        uint32_t col = loadPix(item);
        for (int i = 0; i < run; ++i) storePix(out + i, col);
        out += run;
        left -= run;
      }
      if (left > 0) break;
      return count;
    }
    case TAVIMG_2RUN:
    case TAVIMG_2RUNMAP: {
      int left = count, runs = 0;
      rgba8* out = pixels;
      while (left > 0) {
        uint8_t* item = getItem(s);
        if (!item) break;
        unsigned word = runWord(item, img->swapped);
        int run = static_cast<int>(word >> 9);
        int entry = static_cast<int>(word & 0x1FF);
        if (run == 0 || run > left) return badRun(run, left);
        const rgba8* e = cmapEntry(tav, entry);
        if (!e) {
          Error("TAVfstrm2rgba8: Error colormap entry %d beyond %d entries\n", entry,
                tav->cmapCount);
          return -1;
        }
        uint32_t col = loadPix(e);
        for (int i = 0; i < run; ++i) storePix(out + i, col);
        out += run;
        left -= run;
        ++runs;
      }
      if (left > 0) break;
      return runs;
    }
    case TAVIMG_ONEDBYTE:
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
    default:  // the rgba8 formats: the bytes as they lie
      for (int i = 0; i < count;) {
        int32_t n;
        const uint8_t* items = takeSpan(s, count - i, &n);
        if (!items) goto readError;
        memcpy(pixels + i, items, static_cast<size_t>(n) * 4);
        i += n;
      }
      return count;
  }
readError:
  Error("TAVfstrm2rgba8: Error in file read\n");
  return -1;
}
