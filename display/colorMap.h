// Colour reduction: rgba8 colours to palette bytes (raw values) and back, the ordered dither, and
// the palettes that go with each filter type.
#pragma once

#include <cstdint>

#include "display/Display.h"

// Stores the filter type and loads its palette (setColorMap's result).
int setFilterType(Display* d, int32_t code);

// Computes the palette of the filter type and dither flag into the display's tables and loads all
// 256 entries into the hardware. 1 after a message for a type without a palette.
int setColorMap(Display* d);

// Palette entries between the hardware and tables: entry first + i of the palette is entry i of
// red, green and blue. Entries outside 0..255 are left out.
int readColorMap(Display* d, uint8_t* red, uint8_t* green, uint8_t* blue, int first, int count);
// Also keeps the entries in the display's own tables.
int writeColorMap(Display* d, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                  int first, int count);

// color2raw in colour mode without dithering: the 3-3-2 cube or one channel on a ramp.
int color2raw256(Display* d, const uint8_t* colours, uint8_t* raw, int16_t count, int16_t x, int16_t y);
// color2raw in colour mode with dithering: each component at the first level above it (the
// upper of the two levels the dither picks from), filter type 1 only.
int color2raw252(Display* d, const uint8_t* colours, uint8_t* raw, int16_t count, int16_t x, int16_t y);
// rawFillRow with dithering: count raw bytes of one colour from screen column x of screen row y.
int ddFillRow(Display* d, const uint8_t* colour, uint8_t* raw, int16_t count, int16_t x, int16_t y);
// Index mode: the 16-bit index's low byte, and each byte as an index.
int index2raw(Display* d, const uint8_t* indices, uint8_t* raw, int16_t count, int16_t x, int16_t y);
int raw2index(Display* d, const uint8_t* raw, uint8_t* indices, int16_t count);
// Colour mode: byte b is (red[b], green[b], blue[b], 0).
int raw2col256(Display* d, const uint8_t* raw, uint8_t* colours, int16_t count);
