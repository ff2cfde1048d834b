// png2pic: a PNG file of any colour type and depth to a native image (6-byte runs, rgba8
// pixels or one grey byte per pixel) or a PIX file, one row at a time.
#include "image/imageLib.h"
#include "runtime/runtimeLib.h"
#include "pngio/pngImport.h"

namespace {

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

constexpr ProgramInfo PNG2PIC = {
    .name = "png2pic", .kind = PROGRAM_16BIT, .version = VERSION_IMAGE,
    .usage = "Usage:   png2pic [options] inPngFile outImgFile\n"
             "options: [-f run|rgba8|grey|pix] [-o xOff yOff] [-T title] [-p]\n",
    .required = 2, .files = {FILE_IN, FILE_OUT}};

int main(int argc, char** argv) {
  startProgram(PNG2PIC, argc, argv);
  const OutFormat* outFmt = &outFormats[0];
  int16_t xOff = 0, yOff = 0;
  const char* title = nullptr;
  bool premult = false;
  while (char letter = nextOption()) {
    switch (letter) {
      case 'f':
        outFmt = findFormat(optionValue());
        break;
      case 'o': {
        const char* const* v = optionValues(2);
        xOff = static_cast<int16_t>(uncheckedInt(v[0]));
        yOff = static_cast<int16_t>(uncheckedInt(v[1]));
        break;
      }
      case 'T':
        title = optionValue();
        break;
      case 'p':
        premult = true;
        break;
      default:
        unknownOption();
    }
  }

  const char* const* names = beginWork();
  const PngImport opts{outFmt->kind, outFmt->format, xOff, yOff, title, premult};
  pngImport(names[0], names[1], &opts);
  endProgram(EXIT_OK);
}
