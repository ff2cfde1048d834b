// The video BIOS of this machine: an emulated VGA card with a VBE 1.x extension, answering the
// interrupt 10h calls the display device makes, over a video memory that is reached only
// through its bank windows. The card's screen is kept in an 8-bit palette PNG (SCREEN_KORV,
// default "korvscreen.png"): the card starts from it and writes it back when it is switched off.
#pragma once

#include <cstdint>

// The registers of one interrupt 10h call. Calls that pass a block (ES:DI or ES:DX) pass it in buf.
struct VbeRegs {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  void* buf;
};

// Interrupt 10h: 0x00 set video mode (AL), 0x0F current video mode (AL), 0x1012 / 0x1017 write
// and read BX.. BX + CX - 1 palette entries (3 six-bit components each) from / into buf, and
// the VBE functions 0x4F00 controller information (256 bytes into buf), 0x4F01 mode information
// of mode CX (256 bytes into buf), 0x4F02 set mode BX, 0x4F03 current mode into BX and 0x4F05
// window BL to position DX (BH 0) or its position into DX (BH 1). A VBE call answers AX 0x004F
// on success; a card without VBE leaves AX as it was.
void vbeInt10(VbeRegs* r);

// The real-mode memory behind a far pointer: len bytes at segment:offset, for reading
// (VBE_READ) or writing (VBE_WRITE). The video windows show the video memory at their bank
// position, window size bytes each; the BIOS ROM (segment VBE_ROM_SEG) holds the mode list.
// Returns the bytes, or null when not all of them are there for that access.
enum { VBE_READ = 1, VBE_WRITE = 2 };
enum : uint16_t { VBE_ROM_SEG = 0xC000 };
uint8_t* vbeSpan(uint16_t segment, uint16_t offset, uint32_t len, int access);

// Switches the card on: the first caller starts it from the screen file (no file: text mode 3;
// a file that is not a palette PNG of a video mode's size: text mode, after a warning).
void vbeOpen();
// Switches it off again: the last caller writes the screen file back when the card is in a
// graphics mode and the screen or palette was changed, then frees the video memory.
void vbeClose();

// What kind of card the machine has. Tests set another one; it takes effect at the next vbeOpen
// that switches the card on.
struct VbeCard {
  bool vbe;              // the VBE functions are answered at all
  char signature[4];     // of the controller information block, normally "VESA"
  uint16_t modes[16];    // the controller's mode list, ended by 0xFFFF
  uint16_t modeAttrs;    // mode attributes of every mode (bit 0: supported)
  uint8_t winAAttrs;     // window A: bit 0 exists, bit 1 readable, bit 2 writable
  uint8_t winBAttrs;     // window B
  uint16_t granularity;  // bank position unit, KB
  uint16_t winSize;      // window size, KB
  uint16_t winASeg;      // window segments
  uint16_t winBSeg;
  uint16_t pitchPad;     // bytes per scanline beyond the width
  uint16_t memoryKB;     // video memory
  bool failGetMode;      // 0x4F03 fails
  bool failSetMode;      // 0x4F02 fails
  bool failModeInfo;     // 0x4F01 fails
};
// The card of an ordinary machine: VBE with all six modes, one 64 KB window A at 0xA000 with
// 64 KB granularity, rows of exactly the width, 2 MB.
VbeCard vbeDefaultCard();
void vbeSetCard(const VbeCard& card);

// What the card did since vbeResetCounts, for tests of the bank logic.
struct VbeCounts {
  uint32_t windowSets;   // 0x4F05 position changes
  uint32_t writeSpans;   // vbeSpan calls for writing that were answered
  uint32_t readSpans;    // and for reading
};
VbeCounts vbeCounts();
void vbeResetCounts();

// The state of the card, for tests and tools: the current mode, the mode's bytes per scanline,
// the byte at offset in the video memory (-1 outside it), and the DAC's 6-bit entries.
int vbeCurrentMode();
int vbePitch();
int vbePeek(uint32_t offset);
void vbeDac(uint8_t dac[768]);
