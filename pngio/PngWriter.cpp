// Writing PNG files row by row through libpng, over a buffered descriptor of our own.
#include "pngio/PngWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <zlib.h>

#include "runtime/runtimeLib.h"
#include "pngio/pngCommon.h"

namespace {

// Encodes 8-bit RGBA rows through libpng and gathers the encoded bytes in one PNG_IO_SIZE buffer
// on their way to the descriptor. A writer is opened, given its rows in order, then ended; libpng
// calls back into writeData, which drains the buffer when it is full. Failures from libpng and
// from the descriptor both end in writeFailed, which does not return, so the row calls have no
// result to check.
[[noreturn]] void writeFailed(PngWriter* w, const char* what) {
  Error("%s: Error writing '%s': %s\n", w->pgmName, w->name, what);
  ourExit(EXIT_WRITE);
}

// libpng must not get control back from its error callback; ending the run here takes the place of
// a setjmp in the callers.
[[noreturn]] void pngWriteFail(png_structp png, png_const_charp msg) {
  writeFailed(static_cast<PngWriter*>(png_get_error_ptr(png)), msg);
}

void drain(PngWriter* w) {
  size_t n = static_cast<size_t>(w->bufLen);
  if (writeFull(w->fd, w->buf, n) != static_cast<long>(n))
    writeFailed(w, errno ? strerror(errno) : "nothing written");
  w->bufLen = 0;
}

void writeData(png_structp png, png_bytep data, size_t len) {
  PngWriter* w = static_cast<PngWriter*>(png_get_io_ptr(png));
  while (len > 0) {
    // A full buffer is drained only when more bytes arrive. With 4 bytes free, a 10-byte write
    // copies 4, drains, then copies 6.
    if (w->bufLen == PNG_IO_SIZE) drain(w);
    size_t k = static_cast<size_t>(PNG_IO_SIZE - w->bufLen);
    if (k > len) k = len;
    memcpy(w->buf + w->bufLen, data, k);
    w->bufLen += static_cast<int32_t>(k);
    data += k;
    len -= k;
  }
}

// Nothing is pushed out before the end: the buffer is written when it is full.
void flushData(png_structp) {}

// The filters and zlib's settings of a level (PngWriter.h). Choosing among all five filters
// costs five passes over each row, and zlib's lazy matching at 4 and above looks far for the
// short matches filtered rows are full of: on a photograph the two together take four times as
// long as one filter and the fast matcher, for a file a fifth smaller. Levels 4 to 9 keep
// libpng's own defaults, so that their files stay as they were.
void setCompression(png_structp png, int level) {
  if (level <= 0) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 0);
  } else if (level <= 3) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, level);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    // The largest hash table makes the matcher miss less and give up sooner on data that does
    // not repeat; larger blocks to deflate mean fewer IDAT chunks.
    png_set_compression_mem_level(png, 9);
    png_set_compression_buffer_size(png, 65536);
  } else {
    png_set_compression_level(png, level > PNG_LEVEL_MAX ? PNG_LEVEL_MAX : level);
  }
}

}  // namespace

PngWriter* pngOpenWrite(const char* pgmName, const char* name, uint32_t width, uint32_t height,
                        const char* title, int level) {
  int fd = creatFD(name, O_BINARY | PERM_RW);
  if (fd < 0) ourExit(EXIT_OPEN_OUT);

  PngWriter* w = static_cast<PngWriter*>(getBytes(sizeof(PngWriter)));
  memset(w, 0, sizeof *w);
  w->pgmName = pgmName;
  w->name = isStdName(name) ? "-" : name;
  w->fd = fd;
  w->buf = static_cast<uint8_t*>(getBytes(PNG_IO_SIZE));
  w->width = width;
  w->height = height;

  w->png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, w, pngWriteFail, pngQuiet, nullptr,
                                     pngMalloc, pngFree);
  if (!w->png) writeFailed(w, "cannot start the encoder");
  w->info = png_create_info_struct(w->png);
  if (!w->info) png_error(w->png, "cannot start the encoder");
  png_set_write_fn(w->png, w, writeData, flushData);
  png_set_IHDR(w->png, w->info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  setCompression(w->png, level);
  if (title && title[0]) {
    png_text text;
    memset(&text, 0, sizeof text);
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Title");
    text.text = const_cast<char*>(title);
    text.text_length = strlen(title);
    png_set_text(w->png, w->info, &text, 1);
  }
  png_write_info(w->png, w->info);
  return w;
}

void pngWriteRow(PngWriter* w, const uint8_t* row) {
  png_write_row(w->png, const_cast<png_bytep>(row));
}

void pngEndWrite(PngWriter* w) {
  png_write_end(w->png, w->info);
  // png_write_end still sends its last chunks through writeData, so the final drain has to follow
  // it.
  drain(w);
  png_destroy_write_struct(&w->png, &w->info);
  // close can report a late write error, so w is freed only afterwards, as the message needs its
  // names.
  if (w->fd != STDOUT_FILENO && close(w->fd) < 0) writeFailed(w, strerror(errno));
  freeBytes(w->buf);
  freeBytes(w);
}
