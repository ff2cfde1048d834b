// A PNG file to an image of the suite, one row at a time.
#include "pngio/pngImport.h"

#include "image/imageLib.h"
#include "runtime/runtimeLib.h"
#include "pngio/PngReader.h"

namespace {

// Colours multiplied by alpha, as the foregrounds of the merging tool hold them.
void premultiply(rgba8* px, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned a = px[i].a;
    if (a == 255) continue;
    px[i].r = static_cast<uint8_t>((px[i].r * a + 127) / 255);
    px[i].g = static_cast<uint8_t>((px[i].g * a + 127) / 255);
    px[i].b = static_cast<uint8_t>((px[i].b * a + 127) / 255);
  }
}

// One grey byte per pixel. The image library has no encoder for this format, so the bytes are
// put into the image's stream here; grey input keeps its values exactly.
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

}  // namespace

void pngImport(const char* inName, const char* outName, const PngImport* opts) {
  PngReader* in = pngOpenRead("png2pic", inName);
  if (in->width > IMG_MAX_RES || in->height > IMG_MAX_RES) {
    Error("png2pic: '%s' is too large for an image file (%ld x %ld)\n", in->name,
          static_cast<long>(in->width), static_cast<long>(in->height));
    ourExit(EXIT_READ);
  }
  const int xRes = static_cast<int>(in->width);
  const int yRes = static_cast<int>(in->height);
  // One row in memory: libpng decodes into it, and the encoder takes it from there.
  checkLineWidth("input", xRes, LINE_PIXELS);
  rgba8* line = static_cast<rgba8*>(getLBytes(static_cast<uint64_t>(xRes) * sizeof(rgba8)));

  Image* out = takeObj(newImage(opts->kind));
  out->xRes = static_cast<int16_t>(xRes);
  out->yRes = static_cast<int16_t>(yRes);
  out->xOffset = opts->xOffset;
  out->yOffset = opts->yOffset;
  setTitle(out, "png2pic", opts->title ? opts->title : in->title);
  if (out->creatImage(out, outName, 0, opts->format)) ourExit(EXIT_OPEN_OUT);
  if (out->prepWriteImage(out, 0)) ourExit(EXIT_WRITE);
  const bool grey = opts->format == IMG_1DBYTE;
  for (int k = 0; k < yRes; ++k) {
    rgba8* px = reinterpret_cast<rgba8*>(pngReadRow(in, reinterpret_cast<uint8_t*>(line)));
    if (opts->premultiply) premultiply(px, xRes);
    int rc = grey ? putGreyLine(out, px, xRes) : out->rgba82fstrm(out, xRes, px);
    if (rc) {
      Error("png2pic: Error at scanline %d\n", yRes - k - 1);
      ourExit(EXIT_WRITE);
    }
  }
  pngEndRead(in);
  freeBytes(line);

  if (releaseImage(out)) ourExit(EXIT_WRITE);
}
