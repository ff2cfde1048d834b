// Native and PIX image files made from a compact description, and a reader that takes a
// native file apart again. Both work on the bytes directly, so tests can check the image
// library against them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FixPixel {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const FixPixel&) const = default;
};

// A 6-byte run as stored: colour and a count of any 16-bit value (0 included).
struct FixRun {
  FixPixel col;
  int count = 0;
  bool operator==(const FixRun&) const = default;
};

// A 2-byte run as stored: count (7 bits) and colour-map entry (9 bits).
struct FixMapRun {
  int count = 0;
  int entry = 0;
  bool operator==(const FixMapRun&) const = default;
};

struct FixMipLevel {
  int xRes = 0, yRes = 0;
  int32_t offset = 0;   // from the end of the table
  bool operator==(const FixMipLevel&) const = default;
};

// Native format codes, as stored in the header.
namespace fixfmt {
constexpr int RGBA8PIX = 2, RUN6 = 11, RUN2 = 12, RUN2MAP = 13, COLORMAP = 20, TXRMAP = 21,
              MIPMAP = 22, ONEDRGBA8 = 23, ONEDBYTE = 24, MIPMAP_TXTR = 27;
}

struct NativeDesc {
  int width = 0, height = 0;
  int format = fixfmt::RGBA8PIX;
  int xoffset = 0, yoffset = 0;
  std::string label, date, cmapname;
  int32_t cmaplen = 0, cmapptr = 0;
  uint32_t magic = 0xE880;
  int version = 2;
  bool swapped = false;   // numbers (and 2-byte runs, map entries) in the opposite byte order

  // The scanlines, top one first: pixels (width x height, or all mip levels one after the
  // other), encoded by the format; or explicit runs per scanline for the run formats.
  std::vector<FixPixel> pixels;
  std::vector<std::vector<FixRun>> runs;
  std::vector<std::vector<FixMapRun>> mapRuns;

  // Colour map: written for RUN2MAP (padded with zero entries to 512) and COLORMAP (as given).
  // Pixels of RUN2/RUN2MAP images are stored as the first entry of their colour.
  std::vector<FixPixel> cmap;

  // Mip maps: the level table; empty gives one level of width x height.
  std::vector<FixMipLevel> mipLevels;
  int mipSize = 0;
  int32_t mipBias = 0;
  int32_t mipTotal = -1;   // -1: the bytes of the levels given
  int mipNLevels = -1;     // -1: the number of levels given

  std::string tail;        // raw bytes appended after the scanlines
};

// The bytes of a native file, and the same written to a file.
std::string makeNativeImage(const NativeDesc& desc);
void writeNativeImage(const std::string& path, const NativeDesc& desc);

// A colour-map file (TAVIMG_COLORMAP) holding the given entries.
std::string makeColorMapFile(const std::vector<FixPixel>& entries, bool swapped = false);

// A PIX file: the pixels as r, g, b, a.
std::string makePixImage(const std::vector<FixPixel>& pixels);

// Maximal runs of one scanline of pixels (6-byte-run encoding).
std::vector<FixRun> fixRuns(const std::vector<FixPixel>& row);

// A native file taken apart.
struct NativeFile {
  std::string error;            // empty when the file could be read
  bool swapped = false;
  uint32_t magic = 0;
  int version = 0, width = 0, height = 0, format = 0, xoffset = 0, yoffset = 0;
  int32_t cmaplen = 0, cmapptr = 0;
  std::string label, date, cmapname;
  std::vector<FixPixel> cmap;   // the map in the file (RUN2MAP, COLORMAP)
  int nLevels = 0, mipSize = 0;
  int32_t mipBias = 0, mipTotal = 0;
  std::vector<FixMipLevel> mipLevels;

  std::vector<FixPixel> pixels;                   // all scanlines decoded, top one first
  std::vector<std::vector<FixRun>> runs;          // RUN6: the runs stored per scanline
  std::vector<std::vector<FixMapRun>> mapRuns;    // RUN2, RUN2MAP: likewise
};

// Decodes a native file; the map of a RUN2 image is given by the caller (extMap). Mip maps
// deliver every level in the table, one after the other.
NativeFile readNativeImage(const std::string& bytes, const std::vector<FixPixel>& extMap = {});

// Convenience: a vector of n pixels of one colour, and a pixel from 0xRRGGBBAA.
std::vector<FixPixel> fixFill(size_t n, FixPixel p);
FixPixel fixPx(uint32_t rgba);

// w x h pixels whose neighbours differ in every byte, so that each byte computed from several
// tells its own weights; seed varies red and blue.
std::vector<FixPixel> fixPattern(int w, int h, int seed = 0);

// The description of a w x h image of the given pixels, everything else as NativeDesc has it.
NativeDesc fixImage(int w, int h, std::vector<FixPixel> px, int format = fixfmt::RGBA8PIX);
