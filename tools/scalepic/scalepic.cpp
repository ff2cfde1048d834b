// scalepic: resizes a native image by bilinear resampling into an image of 6-byte runs, or,
// without a new resolution, copies the file unchanged.
//
// The input is read once, in file order, holding two consecutive rows; every output row is
// written as soon as it is made. Memory is a handful of lines, whatever the image height.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "image/imageLib.h"
#include "runtime/runtimeLib.h"

namespace {

constexpr int MAX_RES = 32767;   // the header keeps resolutions in 16 bits

void scaleUsage() {
  Error("Usage: scalepic [-r xRes yRes] [-T title] inImgFile outImgFile\n");
  ourExit(EXIT_USAGE);
}

// The factor (in - 1) / (out - 1): divided in extended precision, kept in single. A side of
// one pixel takes the first input pixel or row, as every first output pixel does.
float scaleFactor(int in, int out) {
  if (out < 2) return 0.0f;
  return static_cast<float>(static_cast<long double>(in - 1) / static_cast<long double>(out - 1));
}

// Where each output column samples the input: the left input pixel e and the weight f of
// the right one, packed as e << 9 | f (f is 0 to 256). The arithmetic is the same for every
// row, so it is done once per column instead of once per pixel.
void makeColumns(uint32_t* cols, int inX, int outX, float xScale) {
  for (int i = 0; i < outX; ++i) {
    double x = static_cast<double>(i) * static_cast<double>(xScale);   // exact
    int e = static_cast<int>(std::floor(x));
    float xs = static_cast<float>(x);
    int f = static_cast<int>((static_cast<double>(xs) - e) * 256.0);
    // The last column maps onto the last input pixel: a factor rounded up puts it at most a
    // fraction of a pixel beyond, which the weight truncates to 0. It is taken as the right
    // pixel of the last pair, with weight 256, so that no column reads past the line.
    if (e >= inX - 1) {
      e = inX - 1;
      f = 0;
      if (e > 0) {
        e -= 1;
        f = 256;
      }
    }
    cols[i] = static_cast<uint32_t>(e) << 9 | static_cast<uint32_t>(f);
  }
}

// Every byte (a * (256 - w) + b * w) / 256 rounded down, two bytes per multiply: each 16-bit
// lane holds at most 255 * 256, so no lane spills into the next.
inline uint32_t mixPixel(uint32_t a, uint32_t b, uint32_t w) {
  constexpr uint32_t M = 0x00FF00FFu;
  uint32_t lo = ((a & M) * (256 - w) + (b & M) * w) >> 8 & M;
  uint32_t hi = (((a >> 8) & M) * (256 - w) + ((b >> 8) & M) * w) & ~M;
  return lo | hi;
}

// Resamples one input line into outX pixels. A weight of 0 gives the left pixel and 256 the
// right one exactly, so every column takes the same path.
void scaleLine(const rgba8* in, rgba8* out, const uint32_t* cols, int outX) {
  for (int i = 0; i < outX; ++i) {
    uint32_t e = cols[i] >> 9, f = cols[i] & 0x1FF;
    storePix(out + i, mixPixel(loadPix(in + e), loadPix(in + e + 1), f));
  }
}

// Mixes two resampled lines with the weight w of the second (1 to 255).
void mixLines(const rgba8* a, const rgba8* b, rgba8* out, int n, uint32_t w) {
  for (int i = 0; i < n; ++i) storePix(out + i, mixPixel(loadPix(a + i), loadPix(b + i), w));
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
  widthTrap("input", inX, 4, "line buffer");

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
  auto* cols = static_cast<uint32_t*>(getLBytes(4ull * outX));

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
    if (!freshA) scaleLine(lineA, lineRA, cols, outX);
    if (!freshB) scaleLine(lineB, lineRB, cols, outX);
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
      mixLines(lineRA, lineRB, blend, outX, static_cast<uint32_t>(w));
      row = blend;
    }
    if (out->rgba82fstrm(out, outX, row)) {
      Error("scalepic: Error at scanline %d\n", outY - k - 1);
      ourExit(EXIT_WRITE);
    }
  }

  freeBytes(cols);
  freeBytes(blend);
  freeBytes(lineRB);
  freeBytes(lineRA);
  freeBytes(lineB);
  freeBytes(lineA);
  if (releaseImage(out)) ourExit(EXIT_WRITE);
  dropObj(in);
}

}  // namespace

constexpr ProgramInfo SCALEPIC = {"scalepic", PROGRAM_IMAGE, VERSION_IMAGE, nullptr, "resize begin",
                                   "scalepic end", scaleUsage, 2, {FILE_IN, FILE_OUT}};

int main(int argc, char** argv) {
  startProgram(SCALEPIC, argc, argv);
  bool resizing = false;
  int outX = 0, outY = 0;
  const char* title = "";
  while (char letter = nextOption()) {
    switch (letter) {
      case 'r': {
        const char* const* v = optionValues(2);
        outX = atoi(v[0]);
        outY = atoi(v[1]);
        resizing = true;
        break;
      }
      case 'T':
        title = optionValue();
        break;
      default:
        unknownOption();
    }
  }

  if (resizing && (outX < 1 || outY < 1 || outX > MAX_RES || outY > MAX_RES)) {
    Error("scalepic: resolution out of range (%d %d)\n", outX, outY);
    usage();
  }
  if (resizing) widthTrap("output", outX, 4, "line buffer");
  const char* const* names = beginWork();
  if (!resizing) endProgram(copyFile(names[0], names[1]));
  resize(names[0], names[1], outX, outY, title);
  endProgram(EXIT_OK);
}
