// Scanlines of a PIX image: rgba8 pixels as they lie in the file, read as pixels or as runs.
#include <cstring>

#include "image/PIXImage.h"
#include "image/imageIO.h"
#include "runtime/Error.h"

namespace {

constexpr int PIX_MAX_COUNT = 32767;

// The stream of an image that was opened or created, with the 4-byte items of the kind.
FileStream* pixStream(Image* img) {
  return img->stream && img->stream->itemSize == 4 ? img->stream : nullptr;
}

}  // namespace

int PIXfstrm2rgba8(Image* img, int count, rgba8* pixels) {
  if (count <= 0 || count > PIX_MAX_COUNT) {
    Error("PIXfstrm2rgba8: Error bad pixel count (%d)\n", count);
    return -1;
  }
  FileStream* s = pixStream(img);
  if (!s || !takePixels(s, count, pixels)) {
    Error("PIXfstrm2rgba8: Error in file read\n");
    return -1;
  }
  return count;
}

int PIXfstrm2sbrun(Image* img, int count, sbrun* runs) {
  if (count <= 0 || count > PIX_MAX_COUNT) {
    Error("PIXfstrm2sbrun: Error bad pixel count (%d)\n", count);
    return -1;
  }
  FileStream* s = pixStream(img);
  RunMaker made(runs);
  for (int i = 0; i < count;) {
    int32_t k = 0;
    const uint8_t* items = s ? takeSpan(s, count - i, &k) : nullptr;
    if (!items) {
      Error("PIXfstrm2sbrun: Error in file read\n");
      return -1;
    }
    for (int j = 0; j < k; ++j) made.add(loadPix(items + 4 * j));
    i += k;
  }
  return made.end();
}

int PIXrgba82fstrm(Image* img, int count, const rgba8* pixels) {
  if (count <= 0 || count > PIX_MAX_COUNT) {
    Error("PIXrgba82fstrm: Error bad pixel count (%d)\n", count);
    return 1;
  }
  FileStream* s = pixStream(img);
  if (!s || !putPixels(s, count, pixels)) {
    Error("PIXrgba82fstrm: Error in file write\n");
    return 1;
  }
  return 0;
}

int PIXsbrun2fstrm(Image* img, int count, sbrun* runs) {
  if (count <= 0 || count > PIX_MAX_COUNT) {
    Error("PIXsbrun2fstrm: Error bad record count (%d)\n", count);
    return 1;
  }
  FileStream* s = pixStream(img);
  for (int i = 0; i < count; ++i) {
    if (runs[i].count == 0) continue;   // nothing to write, so nothing that can fail
    if (!s || !putColour(s, runs[i].count, loadPix(runs + i))) {
      Error("PIXsbrun2fstrm: Error in file write\n");
      return 1;
    }
  }
  return 0;
}
