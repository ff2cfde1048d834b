// Writing one scanline given as runs to a native image.
#include "image/TAVcodec.h"
#include "image/TAVrun6.h"
#include "image/imageIO.h"
#include "runtime/Error.h"

namespace {

int unsupported(int fmt) {
  Error("TAVsbrun2fstrm: Unsupported image format '%s'\n", TAVputAsc(fmt));
  return 1;
}

int writeError() {
  Error("TAVsbrun2fstrm: Error in file write\n");
  return 1;
}

}  // namespace

int TAVsbrun2fstrm(Image* img, int count, sbrun* runs) {
  TAVImage* tav = tavImage(img);
  if (count <= 0 || count > CODEC_MAX_COUNT) {
    Error("TAVsbrun2fstrm: Error bad record count (%d)\n", count);
    return 1;
  }
  int fmt = tav->header->format;
  FileStream* s = tavHas(fmt, FMT_PUT_RUNS) ? codecStream(img, fmt) : nullptr;
  if (s && tavItems(fmt) == ITEMS_RUN6) {
    // The caller's list is merged in place as the runs are stored, in one pass. A run of no
    // pixels would read back as damage; it carries nothing, so it is left out.
    return TAVputRecordRuns(s, count, runs, img->compact != 0) ? 0 : writeError();
  }
  if (img->compact) compactsbrun(runs, &count);
  if (!s) return unsupported(fmt);

  const bool reverse = fmt == TAVIMG_COLORMAP && img->swapped;
  for (int i = 0; i < count; ++i) {
    const sbrun& r = runs[i];
    uint32_t col;
    if (reverse) {
      uint8_t b[4] = {r.a, r.b, r.g, r.r};
      col = loadPix(b);
    } else {
      col = loadPix(&r);
    }
    if (!putColour(s, r.count, col)) return writeError();
  }
  return 0;
}
