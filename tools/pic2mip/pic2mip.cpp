// pic2mip: turns a native image, or a window of it, into a mip-map file whose levels halve one
// another with a 2 x 2 box filter.
//
// One pass over the input. Level 0 (and the levels a mip-map input already has) go out through
// the output's stream in file order. Every further level is made as the rows of the level below
// it go by: each level keeps the first row of a pair, and the second makes the next level's row
// at once. The rows of each made level gather in a buffer of its own and go to their place in
// the file by positioned writes, so nothing is read back. Memory stays at two input rows and a
// few rows of each level, whatever the image height.
#include <cerrno>
#include <cmath>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "image/imageLib.h"
#include "runtime/runtimeLib.h"

namespace {

struct MipOptions {
  int xOff = 0, yOff = 0;
  bool sized = false;
  Resolution size{0, 0};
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
  if (opt.size.x < 1 || opt.size.y < 1) {
    Error("pic2mip: window size out of range\n");
    ourExit(EXIT_GEOMETRY);
  }
  if (static_cast<int64_t>(win.xOff) + opt.size.x > inX) {
    Error("pic2mip: (xOffset+xSize) exceeds input width\n");
    Error("        xSize reset to (width - xOffset)\n");
  } else {
    win.xSize = opt.size.x;
  }
  if (static_cast<int64_t>(win.yOff) + opt.size.y > inY) {
    Error("pic2mip: (yOffset+ySize) exceeds input height\n");
    Error("        ySize reset to (height - yOffset)\n");
  } else {
    win.ySize = opt.size.y;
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
// Four pixels at a time in 16-bit lanes where SSE2 is there (every x86-64), the sums of the
// two rows first and then of neighbouring columns, at most 4 x 255 a lane; the rest, and other
// processors, two bytes per addition in a 32-bit word, a 16-bit lane holding the same sums.
void halveRow(const rgba8* s0, const rgba8* s1, rgba8* out, int xSize) {
  int i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= xSize; i += 4) {
    // Two output pixels from the four columns from `at` on.
    auto sums = [&](int at) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + at));
      const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
      const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
      // lo holds columns 0 and 1 of the four, hi columns 2 and 3: one output pixel per half.
      return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi)), 2);
    };
    const __m128i first = sums(2 * i), second = sums(2 * i + 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(first, second));
  }
#endif
  constexpr uint32_t M = 0x00FF00FFu;
  for (; i < xSize; ++i) {
    uint32_t a = loadPix(s0 + 2 * i), b = loadPix(s0 + 2 * i + 1);
    uint32_t c = loadPix(s1 + 2 * i), d = loadPix(s1 + 2 * i + 1);
    uint32_t lo = ((a & M) + (b & M) + (c & M) + (d & M)) >> 2 & M;
    uint32_t hi = (((a >> 8) & M) + ((b >> 8) & M) + ((c >> 8) & M) + ((d >> 8) & M)) >> 2 & M;
    storePix(out + i, lo | hi << 8);
  }
}

// The levels made from the last level taken from the input (the feeding level), as its rows
// go by in file order. A made level's rows gather in its buffer, which holds an even number of
// them, so both rows of a pair are always there when the second arrives; a full buffer goes to
// the level's place in the file in one positioned write.
struct Pyramid {
  struct Level {
    rgba8* rows;     // the buffer
    int xRes;        // pixels a row
    int cap;         // rows the buffer holds, an even number
    int held;        // rows in it
    int first;       // file row of its first row
  };
  int feed;                       // the feeding level
  int made;                       // levels in all
  const rgba8* pending;           // the feeding level's first row of a pair; null between pairs
  Level level[MIP_MAX_LEVELS];    // entries feed + 1 to made - 1
};

// Buffers for levels feed + 1 to made - 1 of the table, each as many rows as one block allows
// (two at least: a row of level 1 is at most half a row of the input) and no more than its level
// has, rounded up to even.
void startPyramid(Pyramid* p, const MipTable* mt, int feed, int made) {
  p->feed = feed;
  p->made = made;
  p->pending = nullptr;
  for (int w = feed + 1; w < made; ++w) {
    Pyramid::Level& lv = p->level[w];
    lv.xRes = mt->levels[w].xRes;
    const int rowBytes = 4 * lv.xRes;
    const int fit = static_cast<int>(maxBlockSize() / static_cast<uint64_t>(rowBytes)) & ~1;
    const int want = (mt->levels[w].yRes + 1) & ~1;
    lv.cap = fit < want ? fit : want;
    lv.held = 0;
    lv.first = 0;
    lv.rows = static_cast<rgba8*>(getLBytes(static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(lv.cap)));
  }
}

// Writes the held rows of level w where the table puts them.
void writeHeld(Image* out, Pyramid::Level& lv, int w) {
  if (lv.held == 0) return;
  const int rc = TAVwriteMipRows(out, w, lv.first, lv.held, lv.rows);
  if (rc != MIP_ROWS_OK) {
    const int e = errno;
    const int oOffset = mipRowOffset(out->mipTable->levels[w], lv.first);
    if (rc == MIP_ROWS_SHORT)
      Error("pic2mip: bad output file write at level %d oOffset %d\n", w, oOffset);
    else
      Error("pic2mip: bad output file seek at level %d oOffset %d\n", w, oOffset);
    errorReason("pic2mip", e, out->fileName);
    ourExit(EXIT_WRITE);
  }
  lv.first += lv.held;
  lv.held = 0;
}

// Rows a and b of level w - 1, a pair, halved into the next row of level w; that row, when it
// is the second of a pair, makes the next row of level w + 1 before it can leave the buffer.
void addRow(Image* out, Pyramid* p, int w, const rgba8* a, const rgba8* b) {
  Pyramid::Level& lv = p->level[w];
  rgba8* row = lv.rows + static_cast<ptrdiff_t>(lv.held) * lv.xRes;
  halveRow(a, b, row, lv.xRes);
  ++lv.held;
  if ((lv.held & 1) == 0 && w + 1 < p->made) addRow(out, p, w + 1, row - lv.xRes, row);
  if (lv.held == lv.cap) writeHeld(out, lv, w);
}

// A row of the feeding level, in file order; it stays where it is until the next one comes.
void feedRow(Image* out, Pyramid* p, const rgba8* row) {
  if (!p->pending) {
    p->pending = row;
    return;
  }
  const rgba8* a = p->pending;
  p->pending = nullptr;
  addRow(out, p, p->feed + 1, a, row);
}

// The last rows of every made level, then the buffers. A row left without its pair is dropped,
// as an odd last row is.
void finishPyramid(Image* out, Pyramid* p) {
  for (int w = p->feed + 1; w < p->made; ++w) {
    writeHeld(out, p->level[w], w);
    freeBytes(p->level[w].rows);
  }
}

// Copies level w of the input to the output: every input row is read, the rows inside the
// window are written from its left edge. With a pyramid, level w feeds it: each row is read into
// the other line buffer, so the row before it is still there to pair with.
void copyLevel(Image* in, Image* out, rgba8* const lines[2], int w, int inX, int inY, const Window& win,
               Pyramid* pyramid) {
  const int rowX = inX >> w, top = inY >> w;
  const int x0 = win.xOff >> w, y0 = win.yOff >> w, nx = win.xSize >> w, ny = win.ySize >> w;
  int k = 0;
  for (int y = top - 1; y >= 0; --y) {
    rgba8* line = lines[k];
    int got = in->fstrm2rgba8(in, rowX, line);
    if (got <= 0) {
      Error("pic2mip: Error at scanline (%d %d)\n", y, got);
      ourExit(EXIT_READ);
    }
    if (y < y0 || y >= y0 + ny) continue;
    if (out->rgba82fstrm(out, nx, line + x0)) {
      Error("pic2mip: Error at scanline %d\n", y);
      ourExit(EXIT_WRITE);
    }
    if (pyramid) {
      feedRow(out, pyramid, line + x0);
      k ^= 1;
    }
  }
  flushImage(out);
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

  // Two input rows, each in a buffer of its own: one row of a pair stays while the next is read.
  checkLineWidth("input", inX, LINE_PIXELS);
  rgba8* const lines[2] = {static_cast<rgba8*>(getLBytes(4ull * inX)), static_cast<rgba8*>(getLBytes(4ull * inX))};

  Image* out = createOutput(outName, in, opt.title);

  // Every level's place is known from the window: the made levels are written as they come.
  MipTable* mt = out->mipTable;
  for (int w = 0; w < made; ++w) setMipLevel(mt, w, win.xSize >> w, win.ySize >> w);
  mt->bias = fixedBias(opt.bias);

  // A mip-map input gives as many of its own levels as can be copied (with its bias, unless the
  // options give one); any other input gives the window as level 0.
  int copied = 1;
  if (in->format == IMG_MIPMAP) {
    copied = copyableLevels(in->mipTable, inX, inY, made);
    if (!opt.biased) mt->bias = fixedBias(static_cast<float>(in->mipTable->bias / 65536.0));
  }
  Pyramid pyramid;
  startPyramid(&pyramid, mt, copied - 1, made);
  for (int w = 0; w < copied; ++w)
    copyLevel(in, out, lines, w, inX, inY, win, w == copied - 1 && made > copied ? &pyramid : nullptr);
  finishPyramid(out, &pyramid);

  freeBytes(lines[1]);
  freeBytes(lines[0]);
  completeTable(out, made, m);
  dropObj(in);
  if (releaseImage(out)) ourExit(EXIT_WRITE);
}

}  // namespace

constexpr ProgramInfo PIC2MIP = {
    .name = "pic2mip", .kind = PROGRAM_16BIT, .version = VERSION_IMAGE,
    .usage = "Usage:   pic2mip [options] inImgFile outImgFile\n"
             "options: [-o xOff yOff] [-r xRes yRes] [-l nLevels] [-b bias] [-T title]\n",
    .required = 2, .files = {FILE_IN, FILE_OUT}};

int main(int argc, char** argv) {
  startProgram(PIC2MIP, argc, argv);
  MipOptions opt;
  while (char letter = nextOption()) {
    switch (letter) {
      case 'o': {
        const char* const* v = optionValues(2);
        opt.xOff = uncheckedInt(v[0]);
        opt.yOff = uncheckedInt(v[1]);
        break;
      }
      case 'r':
        opt.size = uncheckedResolution();
        opt.sized = true;
        break;
      case 'l':
        opt.levels = std::trunc(uncheckedReal(optionValue()));
        break;
      case 'b':
        opt.bias = static_cast<float>(uncheckedReal(optionValue()));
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
