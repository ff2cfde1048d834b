// The emulated card's screen file: an 8-bit palette PNG whose pixels are the visible video
// memory and whose palette is the DAC scaled to 8 bits.
#pragma once

#include <cstdint>

// Reads a screen. Returns 0 with *pixels (width x height bytes, from malloc; the caller frees it),
// the size and the palette as 6-bit DAC entries (missing entries 0); -1 when there is no such
// file; 1 when the file is not a palette PNG of a size that sizeOk accepts.
int readScreenPng(const char* name, bool (*sizeOk)(int width, int height), uint8_t** pixels,
                  int* width, int* height, uint8_t dac[768]);

// Writes a screen of width x height pixels, rows pitch bytes apart, through a temporary file
// (name.<process id>.tmp) that replaces the old screen only when it is complete. 0 on success.
int writeScreenPng(const char* name, const uint8_t* vram, int pitch, int width, int height,
                   const uint8_t dac[768]);
