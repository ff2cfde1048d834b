// Writing one scanline of rgba8 pixels to a native image.
#include "image/TAVcodec.h"
#include "image/TAVrun6.h"
#include "image/imageIO.h"
#include "runtime/Error.h"

namespace {

int unsupported(int fmt) {
  Error("TAVrgba82fstrm: Unsupported image format '%s'\n", TAVputAsc(fmt));
  return 1;
}

}  // namespace

// Gives 0 when the scanline is stored and 1 after a message, where the reading routines give -1.
// Slots filled before a failure are not taken back.
int TAVrgba82fstrm(Image* img, int count, const rgba8* pixels) {
  TAVImage* tav = tavImage(img);
  if (count <= 0 || count > CODEC_MAX_COUNT) {
    Error("TAVrgba82fstrm: Error bad pixel count (%d)\n", count);
    return 1;
  }
  int fmt = tav->header->format;
  // Tested before codecStream, so a format that takes no pixels never asks for a stream.
  if (!tavHas(fmt, FMT_PUT_PIXELS)) return unsupported(fmt);
  FileStream* s = codecStream(img, fmt);
  if (!s) return unsupported(fmt);

  if (tavItems(fmt) == ITEMS_RUN6) {
    if (!TAVputPixelRuns(s, count, pixels)) goto writeError;
  } else if (fmt == TAVIMG_COLORMAP && img->swapped) {
    // Entries of a swapped file are stored in reverse byte order, so r, g, b, a of 1, 2, 3, 4 goes
    // out as 4, 3, 2, 1.
    for (int i = 0; i < count;) {
      int32_t n;
      uint8_t* slots = putSpan(s, count - i, &n);
      if (!slots) goto writeError;
      for (int k = 0; k < n; ++k, slots += 4) {
        const rgba8& p = pixels[i + k];
        slots[0] = p.a, slots[1] = p.b, slots[2] = p.g, slots[3] = p.r;
      }
      // A span may hold fewer slots than asked for; the loop then asks for the rest.
      i += n;
    }
  } else if (!putPixels(s, count, pixels)) {
    goto writeError;
  }
  return 0;

writeError:
  Error("TAVrgba82fstrm: Error in file write\n");
  return 1;
}
