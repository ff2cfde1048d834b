// pic2mip: turns a native image, or a window of it, into a mip-map file whose levels halve one
// another with a 2 x 2 box filter.
//
// Level 0 (and the levels a mip-map input already has) go out through the output's stream in
// file order. Each further level is made from the level below it as it lies in the output
// file, two of its rows at a time, read back and written by direct seeks: memory stays at two
// input rows and one output row, whatever the image height.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/imageLib.h"
#include "runtime/runtimeLib.h"

namespace {

void mipUsage() {
  Error("Usage:   pic2mip [options] inImgFile outImgFile\n");
  Error("options: [-o xOff yOff] [-r xRes yRes] [-l nLevels] [-b bias] [-T title]\n");
  ourExit(EXIT_USAGE);
}

// Levels that a smaller side of m allows: one, plus one per halving while m is 4 or more.
int possibleLevels(int m) {
  int n = 1;
  for (; m >= 4; m >>= 1) ++n;
  return n;
}

// The table's 16.16 bias: the integer part of bias x 65536, held to the 32 bits of the field.
int32_t fixedBias(float bias) {
  double v = std::trunc(static_cast<double>(bias) * 65536.0);
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// How many levels of a mip-map input can be copied: the levels that are exact halvings of
// level 0 and follow one another in the file, since they are read on from the stream without
// a new positioning.
int copyableLevels(const MipTable* mt, int inX, int inY, int wanted) {
  int n = 1;
  for (; n < wanted && n < mt->nLevels && n < MIP_MAX_LEVELS; ++n) {
    const MipLevel& prev = mt->levels[n - 1];
    const MipLevel& lv = mt->levels[n];
    int64_t follows = static_cast<int64_t>(prev.offset) + 4ll * prev.xRes * prev.yRes;
    if (lv.xRes != (inX >> n) || lv.yRes != (inY >> n) || lv.offset != follows) break;
  }
  return n;
}

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// One row of the next level: every byte the mean, rounded down, of the 2 x 2 bytes above it.
// Two bytes are summed per addition: a 16-bit lane holds at most 4 x 255.
void halveRow(const uint8_t* s0, const uint8_t* s1, uint8_t* out, int xSize) {
  constexpr uint32_t M = 0x00FF00FFu;
  for (int i = 0; i < xSize; ++i) {
    uint32_t a = load32(s0 + 8 * i), b = load32(s0 + 8 * i + 4);
    uint32_t c = load32(s1 + 8 * i), d = load32(s1 + 8 * i + 4);
    uint32_t lo = ((a & M) + (b & M) + (c & M) + (d & M)) >> 2 & M;
    uint32_t hi = (((a >> 8) & M) + ((b >> 8) & M) + ((c >> 8) & M) + ((d >> 8) & M)) >> 2 & M;
    uint32_t v = lo | hi << 8;
    std::memcpy(out + 4 * i, &v, 4);
  }
}

// Copies one level of the input to the output: every input row is read, the rows inside the
// window are written from its left edge.
void copyLevel(Image* in, Image* out, rgba8* line, int w, int inX, int inY, int xOff, int yOff,
               int xSize, int ySize) {
  const int rowX = inX >> w, top = inY >> w;
  const int x0 = xOff >> w, y0 = yOff >> w, nx = xSize >> w, ny = ySize >> w;
  for (int y = top - 1; y >= 0; --y) {
    int got = in->fstrm2rgba8(in, rowX, line);
    if (got <= 0) {
      Error("pic2mip: Error at scanline (%d %d)\n", y, got);
      ourExit(EXIT_READ);
    }
    if (y >= y0 && y < y0 + ny && out->rgba82fstrm(out, nx, line + x0)) {
      Error("pic2mip: Error at scanline %d\n", y);
      ourExit(EXIT_WRITE);
    }
  }
  flushImage(out);
}

// Makes level w from level w - 1 in the output file.
void halveLevel(Image* out, uint8_t* pair, uint8_t* row, int w) {
  MipTable* mt = out->mipTable;
  const MipLevel& src = mt->levels[w - 1];
  const MipLevel& dst = mt->levels[w];
  const int fd = out->fd;
  const int32_t prevRow = 4 * src.xRes, rowBytes = 4 * dst.xRes;
  int32_t iOffset = src.offset, oOffset = dst.offset;
  for (int k = 0; k < dst.yRes; ++k) {
    if (lseek(fd, TAV_MIPDATA_OFFSET + static_cast<off_t>(iOffset), SEEK_SET) < 0) {
      Error("pic2mip: bad input file seek at level ");
      Error("%d iOffset %d\n", w, static_cast<int>(iOffset));
      ourExit(EXIT_READ);
    }
    if (readFull(fd, pair, 2 * static_cast<size_t>(prevRow)) < 2 * prevRow) {
      Error("pic2mip: bad input file read at level ");
      Error("%d iOffset %d\n", w, static_cast<int>(iOffset));
      ourExit(EXIT_READ);
    }
    iOffset += 2 * prevRow;
    halveRow(pair, pair + prevRow, row, dst.xRes);
    if (lseek(fd, TAV_MIPDATA_OFFSET + static_cast<off_t>(oOffset), SEEK_SET) < 0) {
      Error("pic2mip: bad output file seek at level ");
      Error("%d oOffset %d\n", w, static_cast<int>(oOffset));
      ourExit(EXIT_WRITE);
    }
    if (writeFull(fd, row, static_cast<size_t>(rowBytes)) < rowBytes) {
      Error("pic2mip: bad output file write at level ");
      Error("%d oOffset %d\n", w, static_cast<int>(oOffset));
      ourExit(EXIT_WRITE);
    }
    oOffset += rowBytes;
  }
}

// Level w of the table: the window halved w times, right after level w - 1.
void setLevel(MipTable* mt, int w, int xSize, int ySize) {
  MipLevel& lv = mt->levels[w];
  lv.xRes = static_cast<int16_t>(xSize);
  lv.yRes = static_cast<int16_t>(ySize);
  if (w == 0) {
    lv.offset = 0;
  } else {
    const MipLevel& prev = mt->levels[w - 1];
    lv.offset = prev.offset + 4 * prev.xRes * prev.yRes;
  }
}

struct MipOptions {
  int xOff = 0, yOff = 0;
  bool sized = false;
  int xSize = 0, ySize = 0;
  double levels = -1;   // below 1: as many as the size allows
  bool biased = false;
  float bias = 0;
  const char* title = "";
};

void makeMipMap(const char* inName, const char* outName, MipOptions opt) {
  Image* in = takeObj(newImage(IMAGE_KIND_TAV));
  if (in->openImage(in, inName, 0)) ourExit(EXIT_OPEN_IN);
  if (in->prepReadImage(in, 0)) ourExit(EXIT_READ);

  Image* out = takeObj(newImage(IMAGE_KIND_TAV));
  setTitle(out, "pic2mip", opt.title);
  out->xRes = in->xRes;
  out->yRes = in->yRes;
  if (out->creatImage(out, outName, 0, IMG_MIPMAP)) ourExit(EXIT_OPEN_OUT);
  if (out->prepWriteImage(out, 0)) ourExit(EXIT_READ);

  const int inX = in->xRes, inY = in->yRes;
  if (inX < 1 || inY < 1) {
    // A mip map whose level table is empty, or whose level 0 has no size, gets here.
    Error("pic2mip: no pixels in input image (%d %d)\n", inX, inY);
    ourExit(EXIT_READ);
  }

  // The window. Sums are taken in full int range, so no size wraps past the checks.
  const int xOff = opt.xOff, yOff = opt.yOff;
  if (xOff < 0 || xOff >= inX || yOff < 0 || yOff >= inY) {
    Error("pic2mip: offset out of range\n");
    ourExit(EXIT_GEOMETRY);
  }
  int xSize, ySize;
  if (opt.sized) {
    if (opt.xSize < 1 || opt.ySize < 1) {
      Error("pic2mip: window size out of range\n");
      ourExit(EXIT_GEOMETRY);
    }
    xSize = opt.xSize;
    ySize = opt.ySize;
    if (static_cast<int64_t>(xOff) + xSize > inX) {
      Error("pic2mip: (xOffset+xSize) exceeds input width\n");
      Error("        xSize reset to (width - xOffset)\n");
      xSize = inX - xOff;
    }
    if (static_cast<int64_t>(yOff) + ySize > inY) {
      Error("pic2mip: (yOffset+ySize) exceeds input height\n");
      Error("        ySize reset to (height - yOffset)\n");
      ySize = inY - yOff;
    }
  } else {
    xSize = inX - xOff;
    ySize = inY - yOff;
  }

  const int m = xSize < ySize ? xSize : ySize;
  const int possible = possibleLevels(m);
  int made = possible;
  if (opt.levels >= 1) {
    if (opt.levels > possible) {
      Error("pic2mip: requested number of levels too high");
      Error("  %d used\n", possible);
    } else {
      made = static_cast<int>(opt.levels);
    }
  }

  auto* line = static_cast<uint8_t*>(getLBytes(8ull * inX));
  auto* outLine = static_cast<uint8_t*>(getLBytes(4ull * xSize));

  MipTable* mt = out->mipTable;
  setLevel(mt, 0, xSize, ySize);
  float bias = opt.bias;
  mt->bias = fixedBias(bias);

  int copied = 1;
  if (in->format == IMG_MIPMAP) {
    const MipTable* inMt = in->mipTable;
    copied = copyableLevels(inMt, inX, inY, made);
    if (!opt.biased) {
      bias = static_cast<float>(inMt->bias / 65536.0);
      mt->bias = fixedBias(bias);
    }
    for (int w = 0; w < copied; ++w) {
      if (w > 0) setLevel(mt, w, xSize >> w, ySize >> w);
      copyLevel(in, out, reinterpret_cast<rgba8*>(line), w, inX, inY, xOff, yOff, xSize, ySize);
    }
  } else {
    copyLevel(in, out, reinterpret_cast<rgba8*>(line), 0, inX, inY, xOff, yOff, xSize, ySize);
  }

  xSize >>= copied - 1;
  ySize >>= copied - 1;
  for (int w = copied; w < made; ++w) {
    xSize >>= 1;
    ySize >>= 1;
    setLevel(mt, w, xSize, ySize);
    halveLevel(out, line, outLine, w);
  }

  freeBytes(outLine);
  freeBytes(line);
  const MipLevel& last = mt->levels[made - 1];
  mt->nLevels = static_cast<int16_t>(made);
  mt->total = last.offset + 4 * last.xRes * last.yRes;
  mt->size = static_cast<int16_t>(m);
  if (TAVputMipTable(out)) ourExit(EXIT_WRITE);

  dropObj(in);
  if (releaseImage(out)) ourExit(EXIT_WRITE);
}

}  // namespace

constexpr ProgramInfo PIC2MIP = {"pic2mip", PROGRAM_IMAGE, VERSION_IMAGE, nullptr, "pic2mip begin",
                                  "pic2mip end", mipUsage, 2, {FILE_IN, FILE_OUT}};

int main(int argc, char** argv) {
  startProgram(PIC2MIP, argc, argv);
  MipOptions opt;
  while (char letter = nextOption()) {
    switch (letter) {
      case 'o': {
        const char* const* v = optionValues(2);
        opt.xOff = atoi(v[0]);
        opt.yOff = atoi(v[1]);
        break;
      }
      case 'r': {
        const char* const* v = optionValues(2);
        opt.xSize = atoi(v[0]);
        opt.ySize = atoi(v[1]);
        opt.sized = true;
        break;
      }
      case 'l':
        opt.levels = std::trunc(strtod(optionValue(), nullptr));
        break;
      case 'b':
        opt.bias = static_cast<float>(strtod(optionValue(), nullptr));
        opt.biased = true;
        break;
      case 'T':
        opt.title = optionValue();
        break;
      default:
        unknownOption();
    }
  }

  const char* const* names = beginWork();
  makeMipMap(names[0], names[1], opt);
  endProgram(EXIT_OK);
}
