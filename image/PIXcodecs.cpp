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
  for (int i = 0; i < count; ++i) {
    uint8_t* item = s ? getItem(s) : nullptr;
    if (!item) {
      Error("PIXfstrm2rgba8: Error in file read\n");
      return -1;
    }
    memcpy(pixels + i, item, 4);
  }
  return count;
}

int PIXfstrm2sbrun(Image* img, int count, sbrun* runs) {
  if (count <= 0 || count > PIX_MAX_COUNT) {
    Error("PIXfstrm2sbrun: Error bad pixel count (%d)\n", count);
    return -1;
  }
  FileStream* s = pixStream(img);
  int n = 0, run = 0;
  uint32_t cur = 0;
  for (int i = 0; i < count; ++i) {
    uint8_t* item = s ? getItem(s) : nullptr;
    if (!item) {
      Error("PIXfstrm2sbrun: Error in file read\n");
      return -1;
    }
    uint32_t pix = loadPix(item);
    if (run > 0 && pix == cur) {
      ++run;
      continue;
    }
    if (run > 0) {
      storePix(runs + n, cur);
      runs[n++].count = static_cast<uint16_t>(run);
    }
    cur = pix;
    run = 1;
  }
  storePix(runs + n, cur);
  runs[n++].count = static_cast<uint16_t>(run);
  return n;
}

int PIXrgba82fstrm(Image* img, int count, const rgba8* pixels) {
  if (count <= 0 || count > PIX_MAX_COUNT) {
    Error("PIXrgba82fstrm: Error bad pixel count (%d)\n", count);
    return 1;
  }
  FileStream* s = pixStream(img);
  for (int i = 0; i < count; ++i) {
    uint8_t* slot = s ? putItem(s) : nullptr;
    if (!slot) {
      Error("PIXrgba82fstrm: Error in file write\n");
      return 1;
    }
    memcpy(slot, pixels + i, 4);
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
    uint32_t col = loadPix(runs + i);
    for (int k = runs[i].count; k > 0; --k) {
      uint8_t* slot = s ? putItem(s) : nullptr;
      if (!slot) {
        Error("PIXsbrun2fstrm: Error in file write\n");
        return 1;
      }
      storePix(slot, col);
    }
  }
  return 0;
}
