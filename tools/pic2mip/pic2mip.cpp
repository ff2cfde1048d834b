// pic2mip: turns a native image, or a window of it, into a mip-map file whose levels halve one
// another with a 2 x 2 box filter.
//
// Level 0 (and the levels a mip-map input already has) go out through the output's stream in
// file order. Each further level is made from the level below it as it lies in the output
// file, two of its rows at a time, read back and written in place through the image library's
// level rows: memory stays at two input rows and one output row, whatever the image height.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "image/imageLib.h"
#include "runtime/runtimeLib.h"

namespace {

void mipUsage() {
  Error("Usage:   pic2mip [options] inImgFile outImgFile\n");
  Error("options: [-o xOff yOff] [-r xRes yRes] [-l nLevels] [-b bias] [-T title]\n");
  ourExit(EXIT_USAGE);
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

// The part of the input that becomes level 0: columns xOff on, rows yOff on (counted from the
// bottom).
struct Window {
  int xOff, yOff, xSize, ySize;
};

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

// The window of the options in an input of inX x inY: a corner outside the input ends the run;
// a window reaching past the input is cut to it, with a message. Sums are taken in 64 bits, so
// no size wraps past the checks.
Window checkWindow(const MipOptions& opt, int inX, int inY) {
  Window win{opt.xOff, opt.yOff, inX - opt.xOff, inY - opt.yOff};
  if (win.xOff < 0 || win.xOff >= inX || win.yOff < 0 || win.yOff >= inY) {
    Error("pic2mip: offset out of range\n");
    ourExit(EXIT_GEOMETRY);
  }
  if (!opt.sized) return win;
  if (opt.xSize < 1 || opt.ySize < 1) {
    Error("pic2mip: window size out of range\n");
    ourExit(EXIT_GEOMETRY);
  }
  if (static_cast<int64_t>(win.xOff) + opt.xSize > inX) {
    Error("pic2mip: (xOffset+xSize) exceeds input width\n");
    Error("        xSize reset to (width - xOffset)\n");
  } else {
    win.xSize = opt.xSize;
  }
  if (static_cast<int64_t>(win.yOff) + opt.ySize > inY) {
    Error("pic2mip: (yOffset+ySize) exceeds input height\n");
    Error("        ySize reset to (height - yOffset)\n");
  } else {
    win.ySize = opt.ySize;
  }
  return win;
}

// The levels made of a window whose smaller side is m: all it allows, or fewer when the
// options ask for fewer.
int levelsToMake(const MipOptions& opt, int m) {
  const int possible = possibleLevels(m);
  if (opt.levels < 1) return possible;
  if (opt.levels > possible) {
    Error("pic2mip: requested number of levels too high  %d used\n", possible);
    return possible;
  }
  return static_cast<int>(opt.levels);
}

// How many levels of a mip-map input can be copied: the levels that are exact halvings of
// level 0 and follow one another in the file, since they are read on from the stream without
// a new positioning.
int copyableLevels(const MipTable* mt, int inX, int inY, int wanted) {
  int n = 1;
  for (; n < wanted && n < mt->nLevels && n < MIP_MAX_LEVELS; ++n) {
    const MipLevel& prev = mt->levels[n - 1];
    const MipLevel& lv = mt->levels[n];
    if (lv.xRes != (inX >> n) || lv.yRes != (inY >> n) || lv.offset != mipLevelEnd(prev)) break;
  }
  return n;
}

// One row of the next level: every byte the mean, rounded down, of the 2 x 2 bytes above it.
// Two bytes are summed per addition: a 16-bit lane holds at most 4 x 255.
void halveRow(const rgba8* s0, const rgba8* s1, rgba8* out, int xSize) {
  constexpr uint32_t M = 0x00FF00FFu;
  for (int i = 0; i < xSize; ++i) {
    uint32_t a = loadPix(s0 + 2 * i), b = loadPix(s0 + 2 * i + 1);
    uint32_t c = loadPix(s1 + 2 * i), d = loadPix(s1 + 2 * i + 1);
    uint32_t lo = ((a & M) + (b & M) + (c & M) + (d & M)) >> 2 & M;
    uint32_t hi = (((a >> 8) & M) + ((b >> 8) & M) + ((c >> 8) & M) + ((d >> 8) & M)) >> 2 & M;
    storePix(out + i, lo | hi << 8);
  }
}

// Copies level w of the input to the output: every input row is read, the rows inside the
// window are written from its left edge.
void copyLevel(Image* in, Image* out, rgba8* line, int w, int inX, int inY, const Window& win) {
  const int rowX = inX >> w, top = inY >> w;
  const int x0 = win.xOff >> w, y0 = win.yOff >> w, nx = win.xSize >> w, ny = win.ySize >> w;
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

// The levels that come from the input: its window as level 0, and from a mip-map input as
// many of its own levels as can be copied (with its bias, unless the options give one). The
// number of levels copied.
int copyLevels(Image* in, Image* out, rgba8* line, const Window& win, int made, bool biased) {
  const int inX = in->xRes, inY = in->yRes;
  if (in->format != IMG_MIPMAP) {
    copyLevel(in, out, line, 0, inX, inY, win);
    return 1;
  }
  const MipTable* inMt = in->mipTable;
  MipTable* mt = out->mipTable;
  const int copied = copyableLevels(inMt, inX, inY, made);
  if (!biased) mt->bias = fixedBias(static_cast<float>(inMt->bias / 65536.0));
  for (int w = 0; w < copied; ++w) {
    if (w > 0) setMipLevel(mt, w, win.xSize >> w, win.ySize >> w);
    copyLevel(in, out, line, w, inX, inY, win);
  }
  return copied;
}

// Makes level w from level w - 1 as it lies in the output file: each pair of its rows is read
// back and halved into the next row of level w.
void halveLevel(Image* out, rgba8* pair, rgba8* row, int w) {
  const MipLevel& src = out->mipTable->levels[w - 1];
  const MipLevel& dst = out->mipTable->levels[w];
  for (int k = 0; k < dst.yRes; ++k) {
    int rc = TAVreadMipRows(out, w - 1, 2 * k, 2, pair);
    if (rc != MIP_ROWS_OK) {
      const int iOffset = mipRowOffset(src, 2 * k);
      if (rc == MIP_ROWS_SHORT)
        Error("pic2mip: bad input file read at level %d iOffset %d\n", w, iOffset);
      else
        Error("pic2mip: bad input file seek at level %d iOffset %d\n", w, iOffset);
      ourExit(EXIT_READ);
    }
    halveRow(pair, pair + src.xRes, row, dst.xRes);
    rc = TAVwriteMipRows(out, w, k, 1, row);
    if (rc != MIP_ROWS_OK) {
      const int oOffset = mipRowOffset(dst, k);
      if (rc == MIP_ROWS_SHORT)
        Error("pic2mip: bad output file write at level %d oOffset %d\n", w, oOffset);
      else
        Error("pic2mip: bad output file seek at level %d oOffset %d\n", w, oOffset);
      ourExit(EXIT_WRITE);
    }
  }
}

// The table once every level is in the file: the number of levels, the bytes of level data and
// the smaller side of level 0.
void completeTable(Image* out, int made, int m) {
  MipTable* mt = out->mipTable;
  mt->nLevels = static_cast<int16_t>(made);
  mt->total = mipLevelEnd(mt->levels[made - 1]);
  mt->size = static_cast<int16_t>(m);
  if (TAVputMipTable(out)) ourExit(EXIT_WRITE);
}

Image* openInput(const char* name) {
  Image* in = takeObj(newImage(IMAGE_KIND_TAV));
  if (in->openImage(in, name, 0)) ourExit(EXIT_OPEN_IN);
  if (in->prepReadImage(in, 0)) ourExit(EXIT_READ);
  return in;
}

// The output, created and prepared at level 0. Its header keeps the input's resolution, not
// the window's: readers take each level's from the table. Preparing writes the header and the
// table, so a failure there ends the run as a write error, as in the other programs.
Image* createOutput(const char* name, const Image* in, const char* title) {
  Image* out = takeObj(newImage(IMAGE_KIND_TAV));
  setTitle(out, "pic2mip", title);
  out->xRes = in->xRes;
  out->yRes = in->yRes;
  if (out->creatImage(out, name, 0, IMG_MIPMAP)) ourExit(EXIT_OPEN_OUT);
  if (out->prepWriteImage(out, 0)) ourExit(EXIT_WRITE);
  return out;
}

// Everything about the input and the options is checked before the output is created.
void makeMipMap(const char* inName, const char* outName, MipOptions opt) {
  Image* in = openInput(inName);
  const int inX = in->xRes, inY = in->yRes;
  if (inX < 1 || inY < 1) {
    // A mip map whose level table is empty, or whose level 0 has no size, gets here.
    Error("pic2mip: no pixels in input image (%d %d)\n", inX, inY);
    ourExit(EXIT_READ);
  }
  const Window win = checkWindow(opt, inX, inY);
  const int m = win.xSize < win.ySize ? win.xSize : win.ySize;
  const int made = levelsToMake(opt, m);

  // Two input rows, or two rows of the level being halved; one row of the level being made.
  widthTrap("input", inX, 8, "two-line buffer");
  auto* line = static_cast<rgba8*>(getLBytes(8ull * inX));
  auto* outLine = static_cast<rgba8*>(getLBytes(4ull * win.xSize));

  Image* out = createOutput(outName, in, opt.title);

  MipTable* mt = out->mipTable;
  setMipLevel(mt, 0, win.xSize, win.ySize);
  mt->bias = fixedBias(opt.bias);
  const int copied = copyLevels(in, out, line, win, made, opt.biased);
  for (int w = copied; w < made; ++w) {
    setMipLevel(mt, w, win.xSize >> w, win.ySize >> w);
    halveLevel(out, line, outLine, w);
  }

  freeBytes(outLine);
  freeBytes(line);
  completeTable(out, made, m);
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
