// pic2png: a native image (any level of a mip map, or all of them side by side; a colour map
// as a 1 x n image; colour-index runs through their map) or a PIX file to an 8-bit RGBA PNG,
// one scanline at a time.
#include <sys/stat.h>

#include <cstring>

#include "image/imageLib.h"
#include "runtime/runtimeLib.h"
#include "pngio/PngWriter.h"

namespace {

// One level of the input, read by its own image so that all levels stream side by side.
struct LevelSource {
  Image* img;     // held by one reference
  int xRes;       // pixels per scanline
  int yRes;       // scanlines
  int column;     // first column of the level in the output
};

// A PIX file has no header, so the size given is all there is to go by: a file of another
// length is another picture, or none, and is refused before any output is made.
void checkPixSize(Image* img, const char* name, int pixX, int pixY) {
  struct stat st{};
  const int64_t want = static_cast<int64_t>(pixX) * pixY * 4;
  if (fstat(img->fd, &st) != 0 || st.st_size != want) {
    Error("pic2png: '%s' holds %ld bytes, not the %ld of a %d x %d PIX image\n", name,
          static_cast<long>(st.st_size), static_cast<long>(want), pixX, pixY);
    ourExit(EXIT_READ);
  }
}

Image* openInput(const char* name, bool pix, Resolution pixRes) {
  Image* img = takeObj(newImage(pix ? IMAGE_KIND_PIX : IMAGE_KIND_TAV));
  if (pix) {
    img->xRes = static_cast<int16_t>(pixRes.x);
    img->yRes = static_cast<int16_t>(pixRes.y);
  }
  if (img->openImage(img, name, 0)) ourExit(EXIT_OPEN_IN);
  if (pix) checkPixSize(img, name, pixRes.x, pixRes.y);
  return img;
}

void prepLevel(Image* img, int level) {
  if (img->prepReadImage(img, level)) ourExit(EXIT_READ);
  if (img->xRes <= 0 || img->yRes <= 0) {
    Error("pic2png: level %d of '%s' has no pixels (%d x %d)\n", level, img->fileName,
          static_cast<int>(img->xRes), static_cast<int>(img->yRes));
    ourExit(EXIT_READ);
  }
}

// A grey image's byte gives all four of r, g, b and a; as a picture it is grey and opaque.
void opaque(rgba8* px, int n) {
  for (int i = 0; i < n; ++i) px[i].a = 255;
}

// Colours divided by alpha again (the inverse of premultiplication, to the nearest value).
void unpremultiply(rgba8* px, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned a = px[i].a;
    if (a == 255) continue;
    if (a == 0) {
      px[i].r = px[i].g = px[i].b = 0;
      continue;
    }
    unsigned r = (px[i].r * 255u + a / 2) / a, g = (px[i].g * 255u + a / 2) / a,
             b = (px[i].b * 255u + a / 2) / a;
    px[i].r = static_cast<uint8_t>(r > 255 ? 255 : r);
    px[i].g = static_cast<uint8_t>(g > 255 ? 255 : g);
    px[i].b = static_cast<uint8_t>(b > 255 ? 255 : b);
  }
}

}  // namespace

constexpr ProgramInfo PIC2PNG = {
    .name = "pic2png", .kind = PROGRAM_16BIT, .version = VERSION_IMAGE,
    .usage = "Usage:   pic2png [options] inImgFile outPngFile\n"
             "options: [-l level] [-a] [-p xRes yRes] [-u] [-z level]\n",
    .required = 2, .files = {FILE_IN, FILE_OUT}};

int main(int argc, char** argv) {
  startProgram(PIC2PNG, argc, argv);
  int level = 0;
  bool allLevels = false, pix = false, unpremult = false;
  int zlevel = PNG_LEVEL_DEFAULT;
  Resolution pixRes{0, 0};
  while (char letter = nextOption()) {
    switch (letter) {
      case 'l':
        level = uncheckedInt(optionValue());
        break;
      case 'a':
        allLevels = true;
        break;
      case 'p':
        pix = true;
        pixRes = uncheckedResolution();
        break;
      case 'u':
        unpremult = true;
        break;
      case 'z':
        zlevel = intOption(0, PNG_LEVEL_MAX);
        break;
      default:
        unknownOption();
    }
  }
  if (pix && !resolutionFits(pixRes, IMG_MAX_RES)) {
    Error("pic2png: bad PIX resolution (%d x %d)\n", pixRes.x, pixRes.y);
    usage();
  }

  const char* const* names = beginWork();
  // The levels to show: one, or every level of a mip map from left to right, top-aligned.
  LevelSource levels[MIP_MAX_LEVELS];
  int nSrc = 1;
  levels[0].img = openInput(names[0], pix, pixRes);
  if (allLevels && !pix && imgIsMipMap(levels[0].img->format)) {
    nSrc = levels[0].img->mipTable->nLevels;
    if (nSrc < 1 || nSrc > MIP_MAX_LEVELS) {
      Error("pic2png: '%s' has a bad number of levels (%d)\n", names[0], nSrc);
      ourExit(EXIT_READ);
    }
    for (int l = 1; l < nSrc; ++l) levels[l].img = openInput(names[0], false, Resolution{0, 0});
    level = 0;
  } else if (allLevels) {
    level = 0;
  }
  int32_t width = 0, height = 0;
  for (int l = 0; l < nSrc; ++l) {
    LevelSource& src = levels[l];
    prepLevel(src.img, nSrc > 1 ? l : level);
    src.xRes = src.img->xRes;
    src.yRes = src.img->yRes;
    src.column = width;
    width += src.xRes;
    if (src.yRes > height) height = src.yRes;
  }

  checkLineWidth("output", width, LINE_PIXELS);
  const bool grey = levels[0].img->format == IMG_1DBYTE;
  rgba8* line = static_cast<rgba8*>(getLBytes(static_cast<uint64_t>(width) * sizeof(rgba8)));
  memset(line, 0, static_cast<size_t>(width) * sizeof(rgba8));
  PngWriter* out = pngOpenWrite("pic2png", names[1], static_cast<uint32_t>(width),
                                static_cast<uint32_t>(height), levels[0].img->title, zlevel);
  for (int k = 0; k < height; ++k) {
    for (int l = 0; l < nSrc; ++l) {
      LevelSource& src = levels[l];
      rgba8* px = line + src.column;
      if (k >= src.yRes) {
        // below a shorter level the picture is transparent
        if (k == src.yRes) memset(px, 0, static_cast<size_t>(src.xRes) * sizeof(rgba8));
        continue;
      }
      if (src.img->fstrm2rgba8(src.img, src.xRes, px) <= 0) {
        Error("pic2png: Error at scanline %d\n", src.yRes - k - 1);
        ourExit(EXIT_READ);
      }
      if (grey) opaque(px, src.xRes);
      if (unpremult) unpremultiply(px, src.xRes);
    }
    pngWriteRow(out, reinterpret_cast<uint8_t*>(line));
  }
  pngEndWrite(out);
  freeBytes(line);
  for (int l = nSrc - 1; l >= 0; --l) dropObj(levels[l].img);

  endProgram(EXIT_OK);
}
