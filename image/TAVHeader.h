// The native image file: its 1024-byte header, byte order, and the mip table with its levels.
#pragma once

#include <cstdint>

#include "image/Image.h"
#include "image/MipTable.h"

constexpr uint32_t TAV_MAGIC = 0xE880;
constexpr int TAV_VERSION = 2;
constexpr int TAV_HEADER_SIZE = 1024; // bytes of the header in the file
constexpr int TAV_CMAP_OFFSET = 1024; // colour map or mip table
constexpr int TAV_CMAP_ENTRIES = 512; // entries of a colour map
constexpr int TAV_CMAP_SIZE = 2048; // bytes of a full colour map
constexpr int TAV_DATA_OFFSET = 1024; // scanlines of the formats without a table
constexpr int TAV_MAPDATA_OFFSET = 3072; // scanlines after a colour map
constexpr int TAV_MIPDATA_OFFSET = 1156; // level data after the mip table
constexpr int TAV_LABEL_SIZE = 128;
constexpr int TAV_DATE_SIZE = 26;
constexpr int TAV_CMAPNAME_SIZE = 576;
constexpr int TAV_RESTEXT_SIZE = 258;

// The header as held in memory, always in this machine's byte order. The file is encoded and
// decoded field by field (TAVencodeHeader, TAVdecodeHeader); the offsets are those in the file.
struct TAVHeader {
  uint32_t magic;                    // 0: TAV_MAGIC
  int16_t version;                   // 4: 2
  char label[TAV_LABEL_SIZE];        // 6: title
  char date[TAV_DATE_SIZE];          // 134: date text
  int16_t height;                    // 160: scanlines
  int16_t width;                     // 162: pixels per scanline
  uint8_t reserved164[4];            // 164: zero, never converted
  int16_t format;                    // 168: native format code
  uint8_t reserved170[2];            // 170: zero, never converted
  int32_t reserved172;               // 172: zero, converted as 32 bits
  int16_t reserved176;               // 176: zero, converted as 16 bits
  int16_t xoffset;                   // 178
  int16_t yoffset;                   // 180
  int32_t cmaplen;                   // 182: colour-map length
  int32_t cmapptr;                   // 186: zero unless edited
  char cmapname[TAV_CMAPNAME_SIZE];  // 190: external colour map of a TAVIMG_2RUN image
  char restext[TAV_RESTEXT_SIZE];    // 766: reserved text, zero
};

// Header, colour map and their free routines (null is ignored).
TAVHeader* TAVnewHeader();
void TAVfreeHeader(TAVHeader* hdr);
rgba8* TAVnewCMap();
void TAVfreeCMap(rgba8* cmap);

// Little-endian images of the header and the mip table. Decoding terminates the text fields
// within their room.
void TAVencodeHeader(const TAVHeader* hdr, uint8_t out[TAV_HEADER_SIZE]);
void TAVdecodeHeader(const uint8_t in[TAV_HEADER_SIZE], TAVHeader* hdr);
void TAVencodeMipTable(const MipTable* mt, uint8_t out[MIPTABLE_FILE_SIZE]);
void TAVdecodeMipTable(const uint8_t in[MIPTABLE_FILE_SIZE], MipTable* mt);

// Header and mip table of the image's file: 0, or 1 after a message.
int TAVgetHeader(Image* img);
int TAVputHeader(Image* img);
int TAVgetMipTable(Image* img);
int TAVputMipTable(Image* img);

// Rows of a mip level where the table places them in the file, moved by positioned reads and
// writes past the stream and its position: nRows rows of level w from row `row` on (file order,
// the top row first), xRes rgba8 pixels each, as they lie. Only the table's entry for the level
// is asked, not its number of levels, so a level can be written before the table counts it.
// Reading first writes out what the stream holds, so that what has been put is read back.
// No message: the caller says what it was doing.
enum {
  MIP_ROWS_OK = 0,
  MIP_ROWS_NO_PLACE = 1,   // not rows of the table, or before the level data; no positioning
  MIP_ROWS_SHORT = 2       // the file gave or took fewer bytes
};
int TAVreadMipRows(Image* img, int w, int row, int nRows, rgba8* rows);
int TAVwriteMipRows(Image* img, int w, int row, int nRows, const rgba8* rows);

// Byte order: conversions between this machine's order and the opposite one (in place for
// fields and records).
constexpr uint16_t TAVswapShort(uint16_t v) { return static_cast<uint16_t>(v >> 8 | v << 8); }
constexpr uint32_t TAVswapLong(uint32_t v) {
  return v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24;
}
void TAVswapShort(int16_t* v);
void TAVswapLong(int32_t* v);
void TAVswapHeader(TAVHeader* hdr);
void TAVswapCMap(rgba8* cmap);
void TAVswapMipTable(MipTable* mt);

// Where the scanlines of level 0 begin: after the mip table, after a colour map in the file, or
// right after the header.
constexpr int TAVdataOffset(int tavFormat) {
  return tavHas(tavFormat, FMT_MIPMAP)        ? TAV_MIPDATA_OFFSET
         : tavHas(tavFormat, FMT_MAP_IN_FILE) ? TAV_MAPDATA_OFFSET
                                              : TAV_DATA_OFFSET;
}
