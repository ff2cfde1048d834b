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

// Creates the file ("-": standard output) and writes the header chunks of a width x height
// 8-bit RGBA image, with the title as its "Title" text when it is not empty. The same image
// always gives the same bytes (no time or software chunks). A file that cannot be created ends
// the run with exit code 11.
PngWriter* pngOpenWrite(const char* pgmName, const char* name, uint32_t width, uint32_t height,
                        const char* title);

// Writes the next row, width x 4 bytes r, g, b, a, top row first. A write error ends the run
// with exit code 14.
void pngWriteRow(PngWriter* w, const uint8_t* row);

// Ends the image (after exactly height rows), writes out the buffer, closes the file and frees
// the writer; a write error ends the run (14).
void pngEndWrite(PngWriter* w);
