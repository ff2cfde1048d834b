// The sizes an image may have: what the native header holds, and what one scanline in memory
// may take. Programs check both before they create an output.
#pragma once

// The largest width or height: the header keeps resolutions in 16 bits.
constexpr int IMG_MAX_RES = 32767;

// The forms a program holds a scanline in, each in one block of accounted memory.
enum LineForm {
  LINE_PIXELS,   // rgba8 pixels, 4 bytes each: a "line buffer"
  LINE_RUNS      // sbrun runs, 6 bytes each, at most one per pixel: a "run buffer"
};

// The largest block of the image programs (16-bit programs), and so the widest line they hold.
constexpr unsigned long IMAGE_TOOL_BLOCK = 65500;

// A scanline of width pixels in the form must fit one block of the program's maximum size
// (16375 pixels, or 10916 runs, in a 16-bit program), or of block bytes (IMAGE_TOOL_BLOCK: an
// image the image programs can read back): otherwise
// "<program>: <what> width <w> exceeds the <n>-pixel limit of a <block>-byte <buffer>\n"
// (what: "input", "output", "background" ...) and exit 1, the code of a block too large.
void checkLineWidth(const char* what, long width, LineForm form, unsigned long block = 0);
