// Writing one scanline given as runs to a native image.
#include "image/TAVcodec.h"
#include "image/imageIO.h"
#include "runtime/Error.h"

namespace {

int unsupported(int fmt) {
  Error("TAVsbrun2fstrm: Unsupported image format '%s'\n", TAVputAsc(fmt));
  return 1;
}

}  // namespace

int TAVsbrun2fstrm(Image* img, int count, sbrun* runs) {
  TAVImage* tav = tavImage(img);
  if (count <= 0 || count > CODEC_MAX_COUNT) {
    Error("TAVsbrun2fstrm: Error bad record count (%d)\n", count);
    return 1;
  }
  if (img->compact) compactsbrun(runs, &count);
  int fmt = tav->header->format;
  if (!tavHas(fmt, FMT_PUT_RUNS)) return unsupported(fmt);
  FileStream* s = codecStream(img, fmt);
  if (!s) return unsupported(fmt);

  if (tavItems(fmt) == ITEMS_RUN6) {
    for (int i = 0; i < count; ++i) {
      // A run of no pixels would read back as damage; it carries nothing, so it is left out.
      if (runs[i].count == 0) continue;
      uint8_t* slot = putItem(s);
      if (!slot) goto writeError;
      memcpy(slot, runs + i, 4);
      putLE16(slot + 4, runs[i].count);
    }
  } else {
    bool reverse = fmt == TAVIMG_COLORMAP && img->swapped;
    for (int i = 0; i < count; ++i) {
      const sbrun& r = runs[i];
      uint32_t col;
      if (reverse) {
        uint8_t b[4] = {r.a, r.b, r.g, r.r};
        col = loadPix(b);
      } else {
        col = loadPix(&r);
      }
      if (!putColour(s, r.count, col)) goto writeError;
    }
  }
  return 0;

writeError:
  Error("TAVsbrun2fstrm: Error in file write\n");
  return 1;
}
