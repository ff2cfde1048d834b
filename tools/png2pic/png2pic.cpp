// png2pic: a PNG file of any colour type and depth to a native image (6-byte runs, rgba8
// pixels or one grey byte per pixel) or a PIX file, one row at a time.
#include <cstdlib>

#include "image/imageLib.h"
#include "runtime/runtimeLib.h"
#include "pngio/pngImport.h"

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

  const PngImport opts{outFmt->kind, outFmt->format, xOff, yOff, title, premult};
  pngImport(names[0], names[1], &opts);
  freeAtArgs();
  stamp("png2pic end");
  ourExit(EXIT_OK);
}
