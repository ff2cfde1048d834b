// The emulated card's screen file: an 8-bit palette PNG whose pixels are the visible video
// memory and whose palette is the DAC scaled to 8 bits.
#pragma once

#include <cstdint>

// What a screen file's name holds, as readScreenPng finds it.
enum ScreenFile {
  SCREEN_OK,            // a screen, read
  SCREEN_ABSENT,        // nothing: a screen may be made there
  SCREEN_NOT_SCREEN,    // a file that is not an 8-bit palette PNG of a size sizeOk accepts
  SCREEN_NOT_REGULAR,   // a directory, a device, a FIFO or a socket
  SCREEN_BROKEN_LINK,   // a symbolic link to nothing
  SCREEN_UNREADABLE     // a file that cannot be opened
};

// Reads a screen, following a symbolic link to it. SCREEN_OK with *pixels (width x height
// bytes, from malloc; the caller frees it), the size and the palette as 6-bit DAC entries
// (missing entries 0). For SCREEN_NOT_REGULAR *kind says what the name is ("a directory" ...).
// Anything but SCREEN_OK and SCREEN_ABSENT is a file of the user's that no screen may replace.
ScreenFile readScreenPng(const char* name, bool (*sizeOk)(int width, int height), uint8_t** pixels,
                         int* width, int* height, uint8_t dac[768], const char** kind);

// Writes a screen of width x height pixels, rows pitch bytes apart, into a new temporary file
// beside it that replaces the old screen only when it is complete, with the old screen's
// permissions. A symbolic link stays and its target is replaced; a name that is no longer a
// regular file (or nothing) is left alone. 0 on success.
int writeScreenPng(const char* name, const uint8_t* vram, int pitch, int width, int height,
                   const uint8_t dac[768]);
