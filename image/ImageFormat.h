// The image formats: the generic codes every kind of image shares, the native file's codes, and
// one table that holds every fact about them. Whatever the library asks of a format (its name,
// its items, whether it has levels or a colour map, what may be read and written) is a lookup
// in that table.
#pragma once

#include <cstdint>

// Generic format codes, the same for every kind of image.
enum {
  IMG_UNDEFINED = 0,     // no format
  IMG_RGBA8PIX = 1,      // one rgba8 pixel per image pixel
  IMG_RGBA8RUN = 2,      // runs of rgba8 colour
  IMG_INDEXPIX = 3,      // colour-map index per pixel (no native form)
  IMG_INDEXPIXMAP = 4,   // the same with the map in the file (no native form)
  IMG_INDEXRUN = 5,      // runs of colour-map indices, map in a separate file
  IMG_INDEXRUNMAP = 6,   // runs of colour-map indices, map in the file
  IMG_COLORMAP = 7,      // a colour map
  IMG_MIPMAP = 8,        // a texture with a pyramid of mip levels
  IMG_1DBYTE = 9,        // one byte per pixel
  IMG_1DRGBA8 = 10,      // one rgba8 pixel per pixel, one-dimensional
  IMG_TXTRONLY = 20      // a mip-map texture of the texture-only kind
};

// Native format codes.
enum {
  TAVIMG_UNDEFINED = -1,           // native code of a generic code without a native form
  TAVIMG_RGBA8PIX = 2,             // r, g, b, a per pixel
  TAVIMG_6LHRUN = 11,              // 6-byte runs: r, g, b, a, count low, count high
  TAVIMG_2RUN = 12,                // 2-byte runs (len << 9 | entry), map in another file
  TAVIMG_2RUNMAP = 13,             // the same with the map in the file
  TAVIMG_COLORMAP = 20,            // a colour map
  TAVIMG_TXRMAP = 21,              // texture map, pixels as TAVIMG_RGBA8PIX
  TAVIMG_MIPMAP = 22,              // mip-map pyramid of rgba8 levels
  TAVIMG_ONEDRGBA8 = 23,           // one-dimensional rgba8
  TAVIMG_ONEDBYTE = 24,            // one grey byte per pixel
  TAVIMG_MIPMAP_R_TXTR_ONLY = 27   // mip map, texture-only kind
};

// How the stream items of a native format hold its pixels.
enum ItemCoding : uint8_t {
  ITEMS_NONE,     // no items
  ITEMS_RGBA8,    // 4 bytes a pixel: r, g, b, a
  ITEMS_RUN6,     // 6 bytes a run: r, g, b, a, count low, count high
  ITEMS_MAPRUN,   // 2 bytes a run: the word count << 9 | map entry, in the file's byte order
  ITEMS_GREY      // 1 grey byte a pixel
};
inline constexpr int8_t ITEM_SIZES[] = {0, 4, 6, 2, 1};   // bytes of an item, by coding

// What a format's file holds and what its scanline methods do with it. Runs of map entries
// (ITEMS_MAPRUN) are read and written as tbrun records as well.
enum : uint16_t {
  FMT_MIPMAP = 1 << 0,       // levels after a mip table
  FMT_MAP_IN_FILE = 1 << 1,  // a colour map after the header
  FMT_MAP_FILE = 1 << 2,     // a colour map in a colour-map file of its own, named in the header
  FMT_READ = 1 << 3,         // scanlines of stream items that read as rgba8 pixels and as runs
  FMT_PUT_PIXELS = 1 << 4,   // written from rgba8 pixels
  FMT_PUT_RUNS = 1 << 5      // written from runs of colour
};

struct ImageFormat {
  int16_t generic;           // IMG_ code
  const char* genericName;   // "IMG_..."; null on a second native form of a generic code
  int16_t native;            // TAVIMG_ code; TAVIMG_UNDEFINED where there is no native form
  const char* nativeName;    // "TAVIMG_..."; null on a row without a native form
  ItemCoding items;          // its stream items
  uint16_t traits;           // FMT_ bits
  const char* legend;        // what the items are, for the header editor's list; null: unlisted
};

// One row per native format in the order of their codes, then the generic codes without a
// native form. A generic code's own row is the one with its name: creating that code makes its
// native format. The texture map's row has no generic name, so it is read but never created.
inline constexpr ImageFormat IMAGE_FORMATS[] = {
    {IMG_UNDEFINED, "IMG_UNDEFINED", TAVIMG_UNDEFINED, "TAVIMG_UNDEFINED", ITEMS_NONE, 0, nullptr},
    {IMG_RGBA8PIX, "IMG_RGBA8PIX", TAVIMG_RGBA8PIX, "TAVIMG_RGBA8PIX", ITEMS_RGBA8,
     FMT_READ | FMT_PUT_PIXELS | FMT_PUT_RUNS, "character  r g b a"},
    {IMG_RGBA8RUN, "IMG_RGBA8RUN", TAVIMG_6LHRUN, "TAVIMG_6LHRUN", ITEMS_RUN6,
     FMT_READ | FMT_PUT_PIXELS | FMT_PUT_RUNS, "6-byte run r g b a lo hi"},
    {IMG_INDEXRUN, "IMG_INDEXRUN", TAVIMG_2RUN, "TAVIMG_2RUN", ITEMS_MAPRUN,
     FMT_READ | FMT_MAP_FILE, "2-byte run (len<<9) | cmapentry"},
    {IMG_INDEXRUNMAP, "IMG_INDEXRUNMAP", TAVIMG_2RUNMAP, "TAVIMG_2RUNMAP", ITEMS_MAPRUN,
     FMT_READ | FMT_MAP_IN_FILE, "2-byte run (len<<9) | cmapentry and Maps "},
    // Read an entry a scanline from the map in memory, so no stream items are read.
    {IMG_COLORMAP, "IMG_COLORMAP", TAVIMG_COLORMAP, "TAVIMG_COLORMAP", ITEMS_RGBA8,
     FMT_PUT_PIXELS | FMT_PUT_RUNS | FMT_MAP_IN_FILE, "color map "},
    {IMG_RGBA8PIX, nullptr, TAVIMG_TXRMAP, "TAVIMG_TXRMAP", ITEMS_RGBA8, FMT_READ, "texture map "},
    {IMG_MIPMAP, "IMG_MIPMAP", TAVIMG_MIPMAP, "TAVIMG_MIPMAP", ITEMS_RGBA8,
     FMT_READ | FMT_PUT_PIXELS | FMT_MIPMAP, "mip map "},
    {IMG_1DRGBA8, "IMG_1DRGBA8", TAVIMG_ONEDRGBA8, "TAVIMG_ONEDRGBA8", ITEMS_RGBA8,
     FMT_READ | FMT_PUT_PIXELS, "1D-rgba8 "},
    {IMG_1DBYTE, "IMG_1DBYTE", TAVIMG_ONEDBYTE, "TAVIMG_ONEDBYTE", ITEMS_GREY, FMT_READ,
     "1D-byte "},
    {IMG_TXTRONLY, "IMG_TXTRONLY", TAVIMG_MIPMAP_R_TXTR_ONLY, "TAVIMG_MIPMAP_R_TXTR_ONLY",
     ITEMS_RGBA8, FMT_READ | FMT_PUT_PIXELS | FMT_MIPMAP, nullptr},
    {IMG_INDEXPIX, "IMG_INDEXPIX", TAVIMG_UNDEFINED, nullptr, ITEMS_NONE, 0, nullptr},
    {IMG_INDEXPIXMAP, "IMG_INDEXPIXMAP", TAVIMG_UNDEFINED, nullptr, ITEMS_NONE, 0, nullptr},
};

// What a code that is in no row gets: no format, no items, nothing allowed.
inline constexpr ImageFormat UNKNOWN_FORMAT = {IMG_UNDEFINED, "FORMAT UNKNOWN", TAVIMG_UNDEFINED,
                                               "UNKNOWN TYPE", ITEMS_NONE, 0, nullptr};

// The row of a native or a generic code; UNKNOWN_FORMAT for a code without one.
constexpr const ImageFormat& nativeFormat(int tavFormat) {
  for (const ImageFormat& f : IMAGE_FORMATS)
    if (f.nativeName && f.native == tavFormat) return f;
  return UNKNOWN_FORMAT;
}
constexpr const ImageFormat& genericFormat(int imgFormat) {
  for (const ImageFormat& f : IMAGE_FORMATS)
    if (f.genericName && f.generic == imgFormat) return f;
  return UNKNOWN_FORMAT;
}

// Whether a native format has any of the traits; how its items hold its pixels.
constexpr bool tavHas(int tavFormat, unsigned traits) {
  return (nativeFormat(tavFormat).traits & traits) != 0;
}
constexpr ItemCoding tavItems(int tavFormat) { return nativeFormat(tavFormat).items; }

constexpr int TAVformat2IMG(int tavFormat) { return nativeFormat(tavFormat).generic; }
constexpr int IMGformat2TAV(int imgFormat) { return genericFormat(imgFormat).native; }
constexpr const char* TAVputAsc(int tavFormat) { return nativeFormat(tavFormat).nativeName; }
constexpr int TAVitemSize(int tavFormat) { return ITEM_SIZES[tavItems(tavFormat)]; }
constexpr const char* imgFormatName(int imgFormat) { return genericFormat(imgFormat).genericName; }
constexpr bool imgIsMipMap(int imgFormat) { return genericFormat(imgFormat).traits & FMT_MIPMAP; }

namespace imageformat {

// The table's own consistency: every code has one row of its own, and a format whose
// scanlines are streamed has items.
constexpr bool consistent() {
  for (const ImageFormat& f : IMAGE_FORMATS) {
    if (f.nativeName && &nativeFormat(f.native) != &f) return false;
    if (f.genericName && &genericFormat(f.generic) != &f) return false;
    if ((f.traits & (FMT_READ | FMT_PUT_PIXELS | FMT_PUT_RUNS)) && f.items == ITEMS_NONE)
      return false;
  }
  return true;
}
static_assert(consistent(), "every format code has one row, and streamed formats have items");

}  // namespace imageformat
