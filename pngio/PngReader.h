// Reading a PNG file one row at a time, every colour type and depth delivered as rgba8.
#pragma once

#include <png.h>

#include <cstdint>

enum { PNG_TITLE_SIZE = 128 };

// An open PNG file. Rows come top row first, as 4 bytes red, green, blue, alpha per pixel:
// grey becomes r = g = b, palettes are looked up, a transparent colour (tRNS) becomes alpha 0,
// images without alpha get 255, and 16-bit samples are scaled to 8 bits with rounding.
struct PngReader {
  const char* pgmName;           // program named in messages
  const char* name;              // file name as given ("-" is standard input)
  int fd;                        // descriptor read from
  png_structp png;               // libpng's read state
  png_infop info;                // the file's header chunks
  uint8_t* buf;                  // file buffer under libpng's reads
  int32_t bufLen;                // bytes in buf
  int32_t bufPos;                // next byte of buf to hand to libpng
  uint32_t width, height;        // pixels per row, rows
  int colorType;                 // the file's colour type (PNG_COLOR_TYPE_...)
  int bitDepth;                  // the file's bits per sample
  int interlaced;                // non-zero: Adam7, rows decoded all at once
  uint8_t** rows;                // interlaced files only: every row, freed as it is handed out
  uint32_t nextRow;              // rows handed out so far
  char title[PNG_TITLE_SIZE];    // the "Title" text of the file (before the image data), or ""
};

// Opens a PNG file and reads its header chunks. A file that cannot be opened ends the run with
// exit code 10; one that is not a PNG file or is damaged with 13, after
// "<program>: Error reading '<name>': <what>\n" (or "... is not a PNG file"). An interlaced
// file, which is decoded whole, is refused with exit code 1 when it needs more memory than the
// limit (256 MiB, or PNGMEM_KORV in MiB).
PngReader* pngOpenRead(const char* pgmName, const char* name);

// The next row, width x 4 bytes. Non-interlaced files are decoded into row (which must hold
// width pixels) and row is returned; interlaced ones return their own stored row, which the
// caller may change in place until the next call. A damaged file ends the run (13).
uint8_t* pngReadRow(PngReader* r, uint8_t* row);

// Reads the rest of the file (checking it to its end), closes it and frees the reader. A
// damaged end ends the run (13).
void pngEndRead(PngReader* r);
