// Reading PNG files row by row through libpng, over a buffered descriptor of our own.
//
// Non-interlaced files stream: one row is decoded per call, so memory stays a row plus
// libpng's own state. Interlaced (Adam7) files are the one exception: a row is complete only
// after the last of the seven passes, so the whole image is decoded first, and each row is
// freed as soon as it has been handed out.
#include "pngio/PngReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/regularFile.h"
#include "runtime/runtimeLib.h"
#include "pngio/pngCommon.h"

namespace {

[[noreturn]] void readFail(png_structp png, png_const_charp msg) {
  PngReader* r = static_cast<PngReader*>(png_get_error_ptr(png));
  Error("%s: Error reading '%s': %s\n", r->pgmName, r->name, msg);
  ourExit(EXIT_READ);
}

// Fills the file buffer; the number of bytes now held, 0 at the end of the file, -1 on error.
int32_t fillBuffer(PngReader* r) {
  long n = readAtLeast(r->fd, r->buf, 1, PNG_IO_SIZE);
  r->bufPos = 0;
  r->bufLen = n > 0 ? static_cast<int32_t>(n) : 0;
  return n < 0 ? -1 : r->bufLen;
}

// Copies up to len bytes from the file; the number copied (short only at the end of the file),
// or -1 when reading fails (errno tells why).
long takeBytes(PngReader* r, uint8_t* out, size_t len) {
  size_t got = 0;
  while (got < len) {
    if (r->bufPos == r->bufLen) {
      int32_t n = fillBuffer(r);
      if (n < 0) return -1;
      if (n == 0) break;
    }
    size_t k = static_cast<size_t>(r->bufLen - r->bufPos);
    if (k > len - got) k = len - got;
    memcpy(out + got, r->buf + r->bufPos, k);
    r->bufPos += static_cast<int32_t>(k);
    got += k;
  }
  return static_cast<long>(got);
}

void readData(png_structp png, png_bytep out, size_t len) {
  PngReader* r = static_cast<PngReader*>(png_get_io_ptr(png));
  long got = takeBytes(r, out, len);
  if (got < 0) png_error(png, strerror(errno));
  if (static_cast<size_t>(got) < len) png_error(png, "unexpected end of file");
}

void findTitle(PngReader* r) {
  png_textp text = nullptr;
  int n = png_get_text(r->png, r->info, &text, nullptr);
  for (int i = 0; i < n; ++i) {
    if (strcmp(text[i].key, "Title") == 0 && text[i].text) {
      strncpy(r->title, text[i].text, PNG_TITLE_SIZE - 1);
      r->title[PNG_TITLE_SIZE - 1] = 0;
      return;
    }
  }
}

// Every colour type and depth to 8-bit r, g, b, a.
void setTransforms(PngReader* r) {
  png_structp png = r->png;
  int hasTrns = png_get_valid(png, r->info, PNG_INFO_tRNS) != 0;
  if (r->bitDepth == 16) png_set_scale_16(png);
  // palettes to rgb, grey below 8 bits to 8, the transparent colour to alpha
  png_set_expand(png);
  if (!(r->colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(r->colorType & PNG_COLOR_MASK_ALPHA) && !hasTrns) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  r->interlaced = png_set_interlace_handling(png) > 1;
  png_read_update_info(png, r->info);
  if (png_get_bit_depth(png, r->info) != 8 || png_get_channels(png, r->info) != 4 ||
      png_get_rowbytes(png, r->info) != static_cast<size_t>(r->width) * 4)
    png_error(png, "unsupported pixel layout");
}

// The memory an interlaced file may take, in MiB: PNGMEM_KORV when it is a positive whole
// number, else 256.
uint64_t interlaceLimitMiB() { return settingMiB("PNGMEM_KORV", 256); }

// An interlaced file is decoded whole (a row is complete only after the last pass), so a
// header claiming a large picture would take that much memory however little data follows:
// the size is checked before any row is made.
void checkInterlaceMemory(PngReader* r) {
  const uint64_t need = static_cast<uint64_t>(r->width) * 4 * r->height +
                        static_cast<uint64_t>(r->height) * sizeof(uint8_t*);
  const uint64_t limit = interlaceLimitMiB();
  if (need > limit * 1024 * 1024) {
    Error("%s: '%s' is interlaced and needs %ld MiB to decode, above the %ld MiB limit (PNGMEM_KORV)\n",
          r->pgmName, r->name, static_cast<long>((need + 1024 * 1024 - 1) / (1024 * 1024)),
          static_cast<long>(limit));
    ourExit(EXIT_RESOURCE);
  }
}

}  // namespace

PngReader* pngOpenRead(const char* pgmName, const char* name) {
  // A named file is opened without waiting on a FIFO, and must be a regular one; "-" is
  // standard input, whatever it is.
  const bool fromStdin = isStdName(name);
  int fd = openFD(nullptr, name, O_RDONLY | O_BINARY | (fromStdin ? 0 : O_REGULAR_CHECK));
  if (fd < 0) ourExit(EXIT_OPEN_IN);
  if (const char* kind = fromStdin ? nullptr : notRegular(fd)) {
    Error("%s: '%s' is %s, not a regular file\n", pgmName, name, kind);
    ourExit(EXIT_OPEN_IN);
  }

  PngReader* r = static_cast<PngReader*>(getBytes(sizeof(PngReader)));
  memset(r, 0, sizeof *r);
  r->pgmName = pgmName;
  r->name = isStdName(name) ? "-" : name;
  r->fd = fd;
  r->buf = static_cast<uint8_t*>(getBytes(PNG_IO_SIZE));

  // The signature is checked before libpng sees the file, for a plain message.
  uint8_t sig[8];
  long got = takeBytes(r, sig, sizeof sig);
  if (got < 0) {
    Error("%s: Error reading '%s': %s\n", pgmName, r->name, strerror(errno));
    ourExit(EXIT_READ);
  }
  if (got < static_cast<long>(sizeof sig) || png_sig_cmp(sig, 0, sizeof sig) != 0) {
    Error("%s: '%s' is not a PNG file\n", pgmName, r->name);
    ourExit(EXIT_READ);
  }

  r->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, r, readFail, pngQuiet, nullptr,
                                    pngMalloc, pngFree);
  if (!r->png) {
    Error("%s: Error reading '%s': %s\n", pgmName, r->name, "cannot start the decoder");
    ourExit(EXIT_RESOURCE);
  }
  r->info = png_create_info_struct(r->png);
  if (!r->info) png_error(r->png, "cannot start the decoder");
  png_set_read_fn(r->png, r, readData);
  png_set_sig_bytes(r->png, sizeof sig);
  png_read_info(r->png, r->info);

  png_uint_32 w, h;
  int interlace;
  png_get_IHDR(r->png, r->info, &w, &h, &r->bitDepth, &r->colorType, &interlace, nullptr, nullptr);
  r->width = w;
  r->height = h;
  findTitle(r);
  setTransforms(r);
  if (r->interlaced) checkInterlaceMemory(r);
  return r;
}

uint8_t* pngReadRow(PngReader* r, uint8_t* row) {
  if (r->nextRow >= r->height) png_error(r->png, "no more rows");
  if (!r->interlaced) {
    png_read_row(r->png, row, nullptr);
    ++r->nextRow;
    return row;
  }
  if (!r->rows) {
    r->rows = static_cast<uint8_t**>(getBytes(sizeof(uint8_t*) * r->height));
    for (uint32_t y = 0; y < r->height; ++y) r->rows[y] = nullptr;
    // The passes one after the other, as png_read_image runs them, but a row is made only when
    // the first pass with pixels of it reaches it: memory follows the data the file delivers,
    // so a damaged or cut file that claims a large image fails before it takes that image's
    // memory. libpng leaves the rows outside the current pass alone.
    for (int pass = 0; pass < 7; ++pass) {
      for (uint32_t y = 0; y < r->height; ++y) {
        if (!r->rows[y] && PNG_ROW_IN_INTERLACE_PASS(y, pass) && PNG_PASS_COLS(r->width, pass) > 0)
          r->rows[y] = static_cast<uint8_t*>(getLBytes(static_cast<uint64_t>(r->width) * 4));
        png_read_row(r->png, r->rows[y], nullptr);
      }
    }
  }
  if (r->nextRow > 0) {
    freeBytes(r->rows[r->nextRow - 1]);
    r->rows[r->nextRow - 1] = nullptr;
  }
  return r->rows[r->nextRow++];
}

void pngEndRead(PngReader* r) {
  // Rows not taken are decoded and dropped, so the whole stream is checked to its end.
  if (r->interlaced) {
    if (!r->rows && r->height > 0) pngReadRow(r, nullptr);
  } else {
    while (r->nextRow < r->height) {
      png_read_row(r->png, nullptr, nullptr);
      ++r->nextRow;
    }
  }
  png_read_end(r->png, nullptr);
  png_destroy_read_struct(&r->png, &r->info, nullptr);
  if (r->rows) {
    for (uint32_t y = 0; y < r->height; ++y)
      if (r->rows[y]) freeBytes(r->rows[y]);
    freeBytes(r->rows);
  }
  if (r->fd != STDIN_FILENO) close(r->fd);
  freeBytes(r->buf);
  freeBytes(r);
}
