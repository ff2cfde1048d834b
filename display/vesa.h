// The VESA SVGA device's own state and methods, shared by its set-up and its drawing methods.
#pragma once

#include <cstdint>

#include "display/Display.h"

// What the device knows of the card and the current mode; one per process.
struct VesaState {
  bool vbePresent;           // the controller information call succeeded
  uint8_t ctrlInfo[256];     // controller information block
  uint8_t modeInfo[256];     // mode information block of the current mode
  int mode;                  // the video mode in use
  int granShift;             // log2 of the bank position unit in bytes
  uint32_t granMask;         // unit - 1
  uint32_t winBytes;         // window size in bytes
  uint16_t winSeg[2];        // segments of windows A and B
  int readWin;               // 0 (A) or 1 (B)
  int writeWin;
  int32_t winPos[2];         // last bank position set for each window; -1 unknown
  uint32_t pitch;            // bytes per scanline
};
extern VesaState vesa;

// The device's methods, reached through the method table.
int vesaFillRow(Display* d, int16_t x, int16_t y, int16_t count, const uint8_t* colour);
int vesaDithRow(Display* d, int16_t x, int16_t y, int16_t count, const uint8_t* colour);
int vesaPutPix(Display* d, int16_t x, int16_t y, const uint8_t* colour);
int vesaGetPix(Display* d, int16_t x, int16_t y, uint8_t* colour);
int vesaGetRow(Display* d, int16_t x, int16_t y, int16_t count, uint8_t* colours);
