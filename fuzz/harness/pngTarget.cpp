// PNG import through png2pic's own code: the PNG reader delivers rows as rgba8 pixels, which go
// into a native or PIX image through its method table, a row at a time.
#include <cstdint>

#include "fuzz/harness/Targets.h"
#include "image/imageLib.h"
#include "pngio/pngImport.h"

namespace fuzzh {

namespace {

// The formats of png2pic's -f: run, rgba8, grey, pix.
const PngImport OUT_FORMATS[] = {
    {IMAGE_KIND_TAV, IMG_RGBA8RUN, 0, 0, nullptr, false},
    {IMAGE_KIND_TAV, IMG_RGBA8PIX, 0, 0, nullptr, false},
    {IMAGE_KIND_TAV, IMG_1DBYTE, 0, 0, nullptr, false},
    {IMAGE_KIND_PIX, IMG_RGBA8PIX, 0, 0, nullptr, false},
};

}  // namespace

void fuzzPngImport(const uint8_t* data, size_t size) {
  if (size < 1) return;
  PngImport opts = OUT_FORMATS[data[0] & 3];
  opts.premultiply = (data[0] & 4) != 0;
  putFile("in.png", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  pngImport("in.png", "out.pic", &opts);
}

}  // namespace fuzzh
