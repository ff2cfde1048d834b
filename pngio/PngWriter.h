// Writing an 8-bit RGBA PNG file one row at a time.
#pragma once

#include <png.h>

#include <cstdint>

struct PngWriter {
  const char* pgmName;   // program named in messages
  const char* name;      // file name as given ("-" is standard output)
  int fd;                // descriptor written to
  png_structp png;       // libpng's write state
  png_infop info;        // the header chunks
  uint8_t* buf;          // file buffer under libpng's writes
  int32_t bufLen;        // bytes waiting in buf
  uint32_t width;        // pixels per row
  uint32_t height;       // rows
};

// How hard the encoder works on the pixels, 0 to 9 (pic2png -z); the pixels are the same at
// every level, only the file's size and the time differ:
//   0       no compression: rows unfiltered, stored as they are
//   1 to 3  each row through the "up" filter (its difference to the row above), then zlib's
//           fast matching at that level, with its largest hash table: a photograph in a third
//           to a half of its raw size, several times faster than the levels above
//   4 to 9  for each row the filter libpng finds best of all five, then zlib at that level with
//           its strategy for filtered data: the smallest files, slowly; 6 gives the files of
//           libpng's own defaults
constexpr int PNG_LEVEL_MAX = 9;
constexpr int PNG_LEVEL_DEFAULT = 1;

// Creates the file ("-": standard output) and writes the header chunks of a width x height
// 8-bit RGBA image, with the title as its "Title" text when it is not empty, compressed at
// level (PNG_LEVEL_DEFAULT and above). The same image at the same level always gives the same
// bytes (no time or software chunks). A file that cannot be created ends the run with exit
// code 11.
PngWriter* pngOpenWrite(const char* pgmName, const char* name, uint32_t width, uint32_t height,
                        const char* title, int level = PNG_LEVEL_DEFAULT);

// Writes the next row, width x 4 bytes r, g, b, a, top row first. A write error ends the run
// with exit code 14.
void pngWriteRow(PngWriter* w, const uint8_t* row);

// Ends the image (after exactly height rows), writes out the buffer, closes the file and frees
// the writer; a write error ends the run (14).
void pngEndWrite(PngWriter* w);
