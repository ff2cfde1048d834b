// A PNG file to an image of the suite, one row at a time: the work of png2pic.
#pragma once

#include <cstdint>

struct PngImport {
  int kind;              // image kind given to newImage
  int format;            // generic format given to creatImage
  int16_t xOffset;       // offsets written into the image
  int16_t yOffset;
  const char* title;     // null: the PNG's own title
  bool premultiply;      // colours multiplied by alpha
};

// Reads the PNG inName ("-": standard input) and writes the image outName. Every failure ends
// the run through ourExit with the system's code, and a failed run leaves the output as it was.
// Memory: one row of pixels, whatever the image's height; an interlaced file takes the whole
// picture, up to the limit of pngOpenRead.
void pngImport(const char* inName, const char* outName, const PngImport* opts);
