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
  for (int i = 0; i < count;) {
    int32_t n = 0;
    const uint8_t* items = s ? takeSpan(s, count - i, &n) : nullptr;
    if (!items) {
      Error("PIXfstrm2rgba8: Error in file read\n");
      return -1;
    }
    memcpy(pixels + i, items, static_cast<size_t>(n) * 4);
    i += n;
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
  for (int i = 0; i < count;) {
    int32_t k = 0;
    const uint8_t* items = s ? takeSpan(s, count - i, &k) : nullptr;
    if (!items) {
      Error("PIXfstrm2sbrun: Error in file read\n");
      return -1;
    }
    for (int j = 0; j < k; ++j) {
      uint32_t pix = loadPix(items + 4 * j);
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
    i += k;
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
  for (int i = 0; i < count;) {
    int32_t n = 0;
    uint8_t* slots = s ? putSpan(s, count - i, &n) : nullptr;
    if (!slots) {
      Error("PIXrgba82fstrm: Error in file write\n");
      return 1;
    }
    memcpy(slots, pixels + i, static_cast<size_t>(n) * 4);
    i += n;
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
    for (int32_t k = runs[i].count; k > 0;) {
      int32_t n = 0;
      uint8_t* slots = s ? putSpan(s, k, &n) : nullptr;
      if (!slots) {
        Error("PIXsbrun2fstrm: Error in file write\n");
        return 1;
      }
      for (int32_t j = 0; j < n; ++j) storePix(slots + 4 * j, col);
      k -= n;
    }
  }
  return 0;
}
