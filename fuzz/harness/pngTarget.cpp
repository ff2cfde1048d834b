// PNG import the way png2pic does it: the PNG reader delivers rows as rgba8 pixels, which go
// into a native or PIX image through its method table, a row at a time.
#include <cstdint>
#include <cstring>

#include "fuzz/harness/Targets.h"
#include "image/image.h"
#include "runtime/Error.h"
#include "runtime/Object.h"
#include "runtime/getBytes.h"
#include "tools/pngio/PngReader.h"

namespace fuzzh {

namespace {

struct OutFormat {
  int kind;
  int format;
};

// The formats of png2pic's -f: run, rgba8, grey, pix.
const OutFormat OUT_FORMATS[] = {
    {IMAGE_KIND_TAV, IMG_RGBA8RUN},
    {IMAGE_KIND_TAV, IMG_RGBA8PIX},
    {IMAGE_KIND_TAV, IMG_1DBYTE},
    {IMAGE_KIND_PIX, IMG_RGBA8PIX},
};

void premultiply(rgba8* px, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned a = px[i].a;
    if (a == 255) continue;
    px[i].r = static_cast<uint8_t>((px[i].r * a + 127) / 255);
    px[i].g = static_cast<uint8_t>((px[i].g * a + 127) / 255);
    px[i].b = static_cast<uint8_t>((px[i].b * a + 127) / 255);
  }
}

// The grey format has no encoder in the image library; png2pic puts the bytes into the stream.
int putGreyLine(Image* img, const rgba8* px, int n) {
  FileStream* s = img->stream;
  if (!s) return 1;
  for (int i = 0; i < n; ++i) {
    uint8_t* slot = putItem(s);
    if (!slot) return 1;
    *slot = static_cast<uint8_t>((77u * px[i].r + 150u * px[i].g + 29u * px[i].b + 128u) >> 8);
  }
  return 0;
}

int releaseOutput(Image* img) {
  if (--img->refKnt > 0) return 0;
  if (img->freeMth == freeTAVObject) return freeTAVImage(img);
  img->freeMth(img);
  return 0;
}

}  // namespace

void fuzzPngImport(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const OutFormat& outFmt = OUT_FORMATS[data[0] & 3];
  const bool premult = (data[0] & 4) != 0;
  putFile("in.png", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  PngReader* in = pngOpenRead("png2pic", "in.png");
  if (in->width > INT16_MAX || in->height > INT16_MAX) {
    Error("png2pic: '%s' is too large for an image file (%ld x %ld)\n", in->name,
          static_cast<long>(in->width), static_cast<long>(in->height));
    ourExit(EXIT_READ);
  }
  const int xRes = static_cast<int>(in->width);
  const int yRes = static_cast<int>(in->height);

  Image* out = takeObj(newImage(outFmt.kind));
  out->xRes = static_cast<int16_t>(xRes);
  out->yRes = static_cast<int16_t>(yRes);
  setTitle(out, "png2pic", in->title);
  if (out->creatImage(out, "out.pic", 0, outFmt.format)) ourExit(EXIT_OPEN_OUT);
  if (out->prepWriteImage(out, 0)) ourExit(EXIT_WRITE);

  rgba8* line = static_cast<rgba8*>(getLBytes(static_cast<uint64_t>(xRes) * sizeof(rgba8)));
  const bool grey = outFmt.format == IMG_1DBYTE;
  for (int k = 0; k < yRes; ++k) {
    rgba8* px = reinterpret_cast<rgba8*>(pngReadRow(in, reinterpret_cast<uint8_t*>(line)));
    if (premult) premultiply(px, xRes);
    int rc = grey ? putGreyLine(out, px, xRes) : out->rgba82fstrm(out, xRes, px);
    if (rc) {
      Error("png2pic: Error at scanline %d\n", yRes - k - 1);
      ourExit(EXIT_WRITE);
    }
  }
  pngEndRead(in);
  freeBytes(line);
  if (releaseOutput(out)) ourExit(EXIT_WRITE);
}

}  // namespace fuzzh
