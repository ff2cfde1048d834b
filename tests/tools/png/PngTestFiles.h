// PNG files for the interchange tests, written and read with libpng from a compact
// description, independently of the programs under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& os, const Rgba& p);

// A PNG file: samples in file order (row after row, the channels of the colour type per pixel,
// palette indices for palette images), at the file's bit depth.
struct PngDesc {
  std::string name;                // for messages
  int width = 0, height = 0;
  int colorType = 0;               // PNG_COLOR_TYPE_...
  int bitDepth = 8;
  bool interlace = false;
  std::vector<uint16_t> samples;
  std::vector<Rgba> palette;       // palette images; alpha below 255 makes a tRNS chunk
  std::vector<uint16_t> trns;      // grey or rgb: the transparent colour's samples
  std::string title;               // a "Title" text chunk when not empty
};

// A description whose samples run through every value the depth allows (seeded by the image's
// position, so rows and pixels differ), for the colour type.
PngDesc patternPng(const std::string& name, int colorType, int bitDepth, int width, int height,
                   bool interlace = false);

// The file bytes of a description.
std::string pngBytes(const PngDesc& d);
void writePng(const std::string& path, const PngDesc& d);

// The rgba8 pixels a reader should make of a description: grey to r = g = b, palettes looked
// up, the transparent colour to alpha 0, 255 elsewhere, 16-bit samples scaled with rounding.
std::vector<Rgba> expectedRgba(const PngDesc& d);

// A decoded 8-bit RGBA PNG file, as the programs write it.
struct DecodedPng {
  bool ok = false;                 // the file is a complete 8-bit RGBA PNG
  std::string what;                // why it is not
  int width = 0, height = 0;
  std::vector<Rgba> pixels;
  std::string title;
};
DecodedPng readRgbaPng(const std::string& bytes);
