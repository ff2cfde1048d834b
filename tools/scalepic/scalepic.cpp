// scalepic: resizes a native image by bilinear resampling into an image of 6-byte runs, or,
// without a new resolution, copies the file unchanged.
//
// The input is read once, in file order, holding two consecutive rows; every output row is
// written as soon as it is made. Memory is a handful of lines, whatever the image height.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "image/imageLib.h"
#include "runtime/runtimeLib.h"
#include "tools/scalepic/rowKernels.h"

namespace {

// The factor (in - 1) / (out - 1): divided in extended precision, kept in single. A side of
// one pixel takes the first input pixel or row, as every first output pixel does.
float scaleFactor(int in, int out) {
  if (out < 2) return 0.0f;
  return static_cast<float>(static_cast<long double>(in - 1) / static_cast<long double>(out - 1));
}

// Reads the input scanline with the given number (rows count down from the first one stored).
void readRow(Image* in, int inX, rgba8* line, int rowNum) {
  if (in->fstrm2rgba8(in, inX, line) <= 0) {
    Error("scalepic: Error at scanline %d\n", rowNum);
    ourExit(EXIT_READ);
  }
}

void resize(const char* inName, const char* outName, int outX, int outY, const char* title) {
  Image* in = takeObj(newImage(IMAGE_KIND_TAV));
  if (in->openImage(in, inName, 0)) ourExit(EXIT_OPEN_IN);
  if (in->prepReadImage(in, 0)) ourExit(EXIT_READ);
  const int inX = in->xRes, inY = in->yRes;
  if (inX < 1 || inY < 1) {
    // A mip map whose level table is empty, or whose level 0 has no size, gets here.
    Error("scalepic: no pixels in input image (%d %d)\n", inX, inY);
    ourExit(EXIT_READ);
  }
  checkLineWidth("input", inX, LINE_PIXELS);

  Image* out = takeObj(newImage(IMAGE_KIND_TAV));
  setTitle(out, "scalepic", title);
  out->xRes = static_cast<int16_t>(outX);
  out->yRes = static_cast<int16_t>(outY);
  if (out->creatImage(out, outName, 0, IMG_RGBA8RUN)) ourExit(EXIT_OPEN_OUT);
  if (out->prepWriteImage(out, 0)) ourExit(EXIT_WRITE);

  // Two input rows, the two of them resampled, the mixed row, and the column table.
  // A line of one pixel gets a spare second one, the right neighbour of its weight-0 pairs.
  const int inRoom = inX < 2 ? 2 : inX;
  auto* lineA = static_cast<rgba8*>(getLBytes(4ull * inRoom));
  auto* lineB = static_cast<rgba8*>(getLBytes(4ull * inRoom));
  lineA[inRoom - 1] = lineB[inRoom - 1] = rgba8{0, 0, 0, 0};
  auto* lineRA = static_cast<rgba8*>(getLBytes(4ull * outX));
  auto* lineRB = static_cast<rgba8*>(getLBytes(4ull * outX));
  auto* blend = static_cast<rgba8*>(getLBytes(4ull * outX));
  auto* colBlock = static_cast<uint16_t*>(getLBytes(4ull * outX));
  const ColumnTable cols{colBlock, colBlock + outX};

  readRow(in, inX, lineA, inY - 1);
  // An image of one row gives that row for every output row (weight 0 on it); the second line
  // is never shown, so it is the same row.
  if (inY > 1)
    readRow(in, inX, lineB, inY - 2);
  else
    memcpy(lineB, lineA, 4ull * inRoom);

  const float xScale = scaleFactor(inX, outX);
  const float yScale = scaleFactor(inY, outY);
  makeColumns(cols, inX, outX, xScale);
  const RowKernels& kernels = rowKernels();

  int e = 1;   // the input row held in lineB; lineA holds row e - 1
  bool freshA = false, freshB = false;
  const float lastRow = static_cast<float>(inY - 1);
  for (int k = 0; k < outY; ++k) {
    float y = static_cast<float>(k) * yScale;
    if (y > lastRow) y = lastRow;
    while (static_cast<float>(e) < y) {
      // Row e becomes the upper row; its resampled line stays good.
      std::swap(lineA, lineB);
      std::swap(lineRA, lineRB);
      freshA = freshB;
      freshB = false;
      readRow(in, inX, lineB, inY - 2 - e);
      ++e;
    }
    if (!freshA) kernels.across(lineA, lineRA, cols, outX);
    if (!freshB) kernels.across(lineB, lineRB, cols, outX);
    freshA = freshB = true;

    int w;
    if (y == static_cast<float>(e))
      w = 256;
    else if (y == static_cast<float>(e - 1))
      w = 0;
    else
      w = static_cast<int>((y - std::floor(y)) * 256.0f);

    const rgba8* row = lineRA;
    if (w == 256) {
      row = lineRB;
    } else if (w != 0) {
      kernels.down(lineRA, lineRB, blend, outX, static_cast<uint32_t>(w));
      row = blend;
    }
    if (out->rgba82fstrm(out, outX, row)) {
      Error("scalepic: Error at scanline %d\n", outY - k - 1);
      ourExit(EXIT_WRITE);
    }
  }

  freeBytes(colBlock);
  freeBytes(blend);
  freeBytes(lineRB);
  freeBytes(lineRA);
  freeBytes(lineB);
  freeBytes(lineA);
  if (releaseImage(out)) ourExit(EXIT_WRITE);
  dropObj(in);
}

}  // namespace

constexpr ProgramInfo SCALEPIC = {
    .name = "scalepic", .kind = PROGRAM_16BIT, .version = VERSION_IMAGE,
    .usage = "Usage: scalepic [-r xRes yRes] [-T title] inImgFile outImgFile\n",
    .required = 2, .files = {FILE_IN, FILE_OUT}, .beginStamp = "resize begin"};

int main(int argc, char** argv) {
  startProgram(SCALEPIC, argc, argv);
  bool resizing = false;
  Resolution res{0, 0};
  const char* title = "";
  while (char letter = nextOption()) {
    switch (letter) {
      case 'r':
        res = uncheckedResolution();
        resizing = true;
        break;
      case 'T':
        title = optionValue();
        break;
      default:
        unknownOption();
    }
  }

  if (resizing) {
    checkResolution(res, IMG_MAX_RES);
    checkLineWidth("output", res.x, LINE_PIXELS);
  }
  const char* const* names = beginWork();
  if (!resizing) endProgram(copyFile(names[0], names[1]));
  resize(names[0], names[1], res.x, res.y, title);
  endProgram(EXIT_OK);
}
