// Reading and writing the emulated card's screen file with libpng.
#include "display/vbeScreen.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/regularFile.h"
#include "runtime/runFiles.h"

namespace {

// libpng reports through these: an error ends the operation, warnings are not ours to print.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// Everything a read owns, in memory that outlives a longjmp.
struct ReadJob {
  FILE* f = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* pixels = nullptr;
  png_bytep* rows = nullptr;
};

void endRead(ReadJob* job, bool keepPixels) {
  if (job->png) png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
  if (job->f) fclose(job->f);
  free(job->rows);
  if (!keepPixels) free(job->pixels);
}

struct WriteJob {
  FILE* f = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

}  // namespace

ScreenFile readScreenPng(const char* name, bool (*sizeOk)(int, int), uint8_t** pixels, int* width,
                         int* height, uint8_t dac[768], const char** kind) {
  struct stat st;
  if (lstat(name, &st) != 0) return errno == ENOENT ? SCREEN_ABSENT : SCREEN_UNREADABLE;
  if (S_ISLNK(st.st_mode) && stat(name, &st) != 0 && errno == ENOENT) return SCREEN_BROKEN_LINK;
  // Without waiting for a writer, should the name be a FIFO.
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SCREEN_UNREADABLE;
  if ((*kind = notRegular(fd)) != nullptr) {
    close(fd);
    return SCREEN_NOT_REGULAR;
  }
  static ReadJob job;
  job = ReadJob{};
  job.f = fdopen(fd, "rb");
  if (!job.f) {
    close(fd);
    return SCREEN_UNREADABLE;
  }
  png_byte sig[8];
  if (fread(sig, 1, sizeof sig, job.f) != sizeof sig || png_sig_cmp(sig, 0, sizeof sig) != 0) {
    endRead(&job, false);
    return SCREEN_NOT_SCREEN;
  }
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  if (!job.png || !job.info) {
    endRead(&job, false);
    return SCREEN_UNREADABLE;
  }
  if (setjmp(png_jmpbuf(job.png))) {
    endRead(&job, false);
    return SCREEN_NOT_SCREEN;
  }
  png_init_io(job.png, job.f);
  png_set_sig_bytes(job.png, sizeof sig);
  png_read_info(job.png, job.info);
  const int w = static_cast<int>(png_get_image_width(job.png, job.info));
  const int h = static_cast<int>(png_get_image_height(job.png, job.info));
  // Only what the card itself writes is a screen: a picture of fewer bits per pixel is someone
  // else's, however it looks.
  if (png_get_color_type(job.png, job.info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(job.png, job.info) != 8 || !sizeOk(w, h)) {
    endRead(&job, false);
    return SCREEN_NOT_SCREEN;
  }
  png_colorp plte = nullptr;
  int nPlte = 0;
  if (!png_get_PLTE(job.png, job.info, &plte, &nPlte)) {
    endRead(&job, false);
    return SCREEN_NOT_SCREEN;
  }
  memset(dac, 0, 768);
  for (int i = 0; i < nPlte && i < 256; ++i) {
    dac[3 * i] = static_cast<uint8_t>(plte[i].red >> 2);
    dac[3 * i + 1] = static_cast<uint8_t>(plte[i].green >> 2);
    dac[3 * i + 2] = static_cast<uint8_t>(plte[i].blue >> 2);
  }
  png_set_interlace_handling(job.png);
  png_read_update_info(job.png, job.info);
  job.pixels = static_cast<uint8_t*>(malloc(static_cast<size_t>(w) * static_cast<size_t>(h)));
  job.rows = static_cast<png_bytep*>(malloc(static_cast<size_t>(h) * sizeof(png_bytep)));
  if (!job.pixels || !job.rows) {
    endRead(&job, false);
    return SCREEN_UNREADABLE;
  }
  for (int y = 0; y < h; ++y) job.rows[y] = job.pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
  png_read_image(job.png, job.rows);
  *pixels = job.pixels;
  *width = w;
  *height = h;
  endRead(&job, true);
  return SCREEN_OK;
}

int writeScreenPng(const char* name, const uint8_t* vram, int pitch, int width, int height,
                   const uint8_t dac[768]) {
  // Only a screen, or nothing, is replaced: a name that has become anything else since the card
  // read it (a link to nothing included) is left alone.
  struct stat st;
  if (stat(name, &st) == 0 ? !S_ISREG(st.st_mode) : lstat(name, &st) == 0) {
    errno = EEXIST;
    return 1;
  }
  // A temporary file beside it, which takes the old screen's place (a link's target's, so that
  // the link stays) only when it is complete, and which the end of the run removes otherwise.
  const int fd = openReplacement(name);
  if (fd < 0) return 1;
  static WriteJob job;
  job = WriteJob{};
  job.f = fdopen(fd, "wb");
  if (!job.f) {
    close(fd);
    endReplacement(name, false);
    return 1;
  }
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  if (!job.png || !job.info) {
    if (job.png) png_destroy_write_struct(&job.png, nullptr);
    fclose(job.f);
    endReplacement(name, false);
    return 1;
  }
  if (setjmp(png_jmpbuf(job.png))) {
    png_destroy_write_struct(&job.png, &job.info);
    fclose(job.f);
    endReplacement(name, false);
    return 1;
  }
  png_init_io(job.png, job.f);
  png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // 6 bits widened so that the brightest DAC value is full white in any viewer; reading takes
  // the top 6 bits, so the DAC comes back as it was.
  auto widen = [](uint8_t v) { return static_cast<png_byte>((v << 2) | (v >> 4)); };
  static png_color plte[256];
  for (int i = 0; i < 256; ++i) {
    plte[i].red = widen(dac[3 * i]);
    plte[i].green = widen(dac[3 * i + 1]);
    plte[i].blue = widen(dac[3 * i + 2]);
  }
  png_set_PLTE(job.png, job.info, plte, 256);
  png_write_info(job.png, job.info);
  for (int y = 0; y < height; ++y)
    png_write_row(job.png, vram + static_cast<size_t>(y) * static_cast<size_t>(pitch));
  png_write_end(job.png, job.info);
  png_destroy_write_struct(&job.png, &job.info);
  const bool bad = ferror(job.f) != 0;
  const bool closed = fclose(job.f) == 0;
  return endReplacement(name, closed && !bad) == 0 && closed && !bad ? 0 : 1;
  return 0;
}
