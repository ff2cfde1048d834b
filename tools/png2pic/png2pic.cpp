// png2pic: a PNG file of any colour type and depth to a native image (6-byte runs, rgba8
// pixels or one grey byte per pixel) or a PIX file, one row at a time.
#include <cstdlib>

#include "image/image.h"
#include "runtime/runtime.h"
#include "tools/pngio/PngReader.h"
#include "tools/pngio/outputGuard.h"

namespace {

void png2picUsage() {
  Error("Usage:   png2pic [options] inPngFile outImgFile\n");
  Error("options: [-f run|rgba8|grey|pix] [-o xOff yOff] [-T title] [-p]\n");
  ourExit(EXIT_USAGE);
}

// The output formats of -f.
struct OutFormat {
  const char* word;   // the value of -f
  int kind;           // image kind given to newImage
  int format;         // generic format given to creatImage
};

const OutFormat outFormats[] = {
    {"run", IMAGE_KIND_TAV, IMG_RGBA8RUN},
    {"rgba8", IMAGE_KIND_TAV, IMG_RGBA8PIX},
    {"grey", IMAGE_KIND_TAV, IMG_1DBYTE},
    {"pix", IMAGE_KIND_PIX, IMG_RGBA8PIX},
};

const OutFormat* findFormat(const char* word) {
  for (const OutFormat& f : outFormats)
    if (nameCmp(word, f.word) == 0) return &f;
  Error("png2pic: '%s' unknown format\n", word);
  usage();
}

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

int main(int argc, char** argv) {
  setProgram(PROGRAM_IMAGE, png2picUsage);
  ourInit();
  initTime();
  stamp("png2pic begin");
  initAtArgs(&argc, &argv, "png2pic", nullptr);

  const char* names[2];
  int nameCnt = 0;
  const OutFormat* outFmt = &outFormats[0];
  int16_t xOff = 0, yOff = 0;
  const char* title = nullptr;
  bool premult = false;
  for (int i = 1; i < argc; ++i) {
    switch (optionLetter(argv[i])) {
      case 0:
        addFileName(names, &nameCnt, 2, argv[i]);
        break;
      case 'f':
        needValues(argc, argv, i, 1);
        outFmt = findFormat(argv[++i]);
        break;
      case 'o':
        needValues(argc, argv, i, 2);
        xOff = static_cast<int16_t>(atoi(argv[i + 1]));
        yOff = static_cast<int16_t>(atoi(argv[i + 2]));
        i += 2;
        break;
      case 'T':
        needValues(argc, argv, i, 1);
        title = argv[++i];
        break;
      case 'p':
        premult = true;
        break;
      case '-':
        version("png2pic", "V3.20", nullptr, nullptr, nullptr);
      default:
        unknownOption(argv[i]);
    }
  }
  needFileNames(nameCnt, 2);

  PngReader* in = pngOpenRead("png2pic", names[0]);
  if (in->width > INT16_MAX || in->height > INT16_MAX) {
    Error("png2pic: '%s' is too large for an image file (%ld x %ld)\n", in->name,
          static_cast<long>(in->width), static_cast<long>(in->height));
    ourExit(EXIT_READ);
  }
  const int xRes = static_cast<int>(in->width);
  const int yRes = static_cast<int>(in->height);

  Image* out = takeObj(newImage(outFmt->kind));
  out->xRes = static_cast<int16_t>(xRes);
  out->yRes = static_cast<int16_t>(yRes);
  out->xOffset = xOff;
  out->yOffset = yOff;
  setTitle(out, "png2pic", title ? title : in->title);
  if (out->creatImage(out, names[1], 0, outFmt->format)) ourExit(EXIT_OPEN_OUT);
  removeOnFailure(names[1]);
  if (out->prepWriteImage(out, 0)) ourExit(EXIT_WRITE);

  // One row in memory: libpng decodes into it, and the encoder takes it from there.
  rgba8* line = static_cast<rgba8*>(getLBytes(static_cast<uint64_t>(xRes) * sizeof(rgba8)));
  const bool grey = outFmt->format == IMG_1DBYTE;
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

  if (releaseImage(out)) ourExit(EXIT_WRITE);
  keepOutput();
  freeAtArgs();
  stamp("png2pic end");
  ourExit(EXIT_OK);
}
