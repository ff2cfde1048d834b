// The video BIOS of this machine: an emulated VGA card with a VBE 1.x extension, answering the
// interrupt 10h calls the display device makes, over a video memory that is reached only
// through its bank windows. The card's screen is kept in an 8-bit palette PNG (SCREEN_KORV,
// default "korvscreen.png"): the card starts from it and writes it back when it is switched off.
#pragma once

#include <cstdint>

// Interrupt 10h functions, as AX: AH the function, AL its sub-function (or the mode to set).
enum : uint16_t {
  VGA_SET_MODE = 0x0000,         // AL: the mode, VGA_KEEP_MEMORY not to clear the video memory
  VGA_GET_MODE = 0x0F00,         // answers AL: the mode
  VGA_PALETTE = 0x1000,          // the palette functions:
  VGA_SET_DAC_BLOCK = 0x1012,    //   BX.. BX + CX - 1 from buf, 3 six-bit components each
  VGA_GET_DAC_BLOCK = 0x1017,    //   into buf
  VBE_FUNCTIONS = 0x4F00,        // the VBE functions:
  VBE_CONTROLLER_INFO = 0x4F00,  //   256 bytes into buf
  VBE_MODE_INFO = 0x4F01,        //   of mode CX, 256 bytes into buf
  VBE_SET_MODE = 0x4F02,         //   BX: the mode, VBE_KEEP_MEMORY not to clear the memory
  VBE_GET_MODE = 0x4F03,         //   answers BX: the mode
  VBE_WINDOW = 0x4F05            //   window BL: BH VBE_WINDOW_SET to DX, VBE_WINDOW_GET into DX
};
enum : uint8_t { VBE_WINDOW_SET = 0, VBE_WINDOW_GET = 1 };
enum : uint16_t { VGA_KEEP_MEMORY = 0x80, VBE_KEEP_MEMORY = 0x8000 };
// AX after a VBE call. A card without VBE leaves AX as it was.
enum : uint16_t { VBE_OK = 0x004F, VBE_FAILED = 0x014F };

// Video modes: the text mode a machine starts in, the standard VGA mode, and the end of the
// controller's mode list.
enum : uint16_t { VIDEO_TEXT = 0x03, VIDEO_VGA = 0x13, VBE_MODES_END = 0xFFFF };

// The 256-colour modes of the card, one byte per pixel; they are also the only modes the
// display accepts.
struct VideoMode {
  uint16_t mode;
  int16_t width;
  int16_t height;
};
inline constexpr VideoMode videoModes[] = {{VIDEO_VGA, 320, 200}, {0x100, 640, 400},  {0x101, 640, 480},
                                           {0x103, 800, 600},     {0x105, 1024, 768}, {0x107, 1280, 1024}};
// The mode of that number or of that size; null when there is none.
constexpr const VideoMode* videoModeOf(int mode) {
  for (const VideoMode& m : videoModes)
    if (m.mode == mode) return &m;
  return nullptr;
}
constexpr const VideoMode* videoModeOfSize(int width, int height) {
  for (const VideoMode& m : videoModes)
    if (m.width == width && m.height == height) return &m;
  return nullptr;
}

// The controller information block (VBE_CONTROLLER_INFO): byte offsets of its fields; words
// little-endian, far pointers as offset word then segment word.
enum : uint8_t {
  VBE_CI_SIGNATURE = 0,   // 4 letters, "VESA"
  VBE_CI_VERSION = 4,     // word: BCD, 0x0102 for 1.2
  VBE_CI_OEM = 6,         // far pointer to the OEM name
  VBE_CI_MODES = 14,      // far pointer to the mode list: words ending with VBE_MODES_END
  VBE_CI_MEMORY = 18      // word: video memory in 64 KB blocks
};

// The mode information block (VBE_MODE_INFO): byte offsets of its fields.
enum : uint8_t {
  VBE_MI_ATTRS = 0,        // word: VBE_MODE_... bits
  VBE_MI_WIN_A_ATTRS = 2,  // byte: VBE_WIN_... bits
  VBE_MI_WIN_B_ATTRS = 3,
  VBE_MI_GRANULARITY = 4,  // word: bank position unit, KB
  VBE_MI_WIN_SIZE = 6,     // word: KB
  VBE_MI_WIN_A_SEG = 8,    // word: segment of window A
  VBE_MI_WIN_B_SEG = 10,
  VBE_MI_PITCH = 16,       // word: bytes per scanline
  VBE_MI_X_RES = 18,       // word: pixels
  VBE_MI_Y_RES = 20,
  VBE_MI_CHAR_W = 22,      // byte: character cell
  VBE_MI_CHAR_H = 23,
  VBE_MI_PLANES = 24,      // byte
  VBE_MI_BITS = 25,        // byte: bits per pixel
  VBE_MI_BANKS = 26,       // byte
  VBE_MI_MODEL = 27,       // byte: memory model, VBE_MODEL_PACKED
  VBE_MI_PAGES = 29,       // byte: image pages beyond the first
  VBE_MI_RESERVED = 30     // byte: 1
};
enum : uint16_t {
  VBE_MODE_SUPPORTED = 0x01,  // the mode can be set on this card
  VBE_MODE_EXTINFO = 0x02,    // the block holds the resolution fields
  VBE_MODE_COLOUR = 0x08,
  VBE_MODE_GRAPHICS = 0x10
};
enum : uint8_t { VBE_WIN_EXISTS = 0x01, VBE_WIN_READABLE = 0x02, VBE_WIN_WRITABLE = 0x04 };
enum : uint8_t { VBE_MODEL_PACKED = 4 };

// Mode 0x13 shows the first 64 KB of the video memory in one window at this segment, which
// reads and writes.
inline constexpr uint16_t VGA_WIN_SEG = 0xA000;
inline constexpr uint8_t VGA_WIN_ATTRS = VBE_WIN_EXISTS | VBE_WIN_READABLE | VBE_WIN_WRITABLE;

// The registers of one interrupt 10h call. Calls that pass a block (ES:DI or ES:DX) pass it in buf.
struct VbeRegs {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  void* buf;
};

// Interrupt 10h: the functions above, with the registers as given there.
void vbeInt10(VbeRegs* r);

// The real-mode memory behind a far pointer: len bytes at segment:offset, for reading
// (VBE_READ) or writing (VBE_WRITE). The video windows show the video memory at their bank
// position, window size bytes each; the BIOS ROM (segment VBE_ROM_SEG) holds the mode list.
// Returns the bytes, or null when not all of them are there for that access.
enum { VBE_READ = 1, VBE_WRITE = 2 };
enum : uint16_t { VBE_ROM_SEG = 0xC000 };
uint8_t* vbeSpan(uint16_t segment, uint16_t offset, uint32_t len, int access);

// Switches the card on: the first caller starts it from the screen file (no file: text mode 3;
// a screen of a mode the card lacks: text mode, after a warning). A name that holds anything
// but a screen (an 8-bit palette PNG of a video mode's size, or a link to one) is a file of the
// user's that the card would replace when it is switched off: the card stays off, after a
// message, and 1 is returned. 0 when the card is on.
int vbeOpen();
// Switches it off again: the last caller writes the screen file back when the card is in a
// graphics mode and the screen or palette was changed, then frees the video memory. 1, after
// "vbeClose: Error writing screen file '<name>'\n", when the screen could not be written.
int vbeClose();

// What kind of card the machine has. Tests set another one; it takes effect at the next vbeOpen
// that switches the card on.
struct VbeCard {
  bool vbe;              // the VBE functions are answered at all
  char signature[4];     // of the controller information block, normally "VESA"
  uint16_t modes[16];    // the controller's mode list, ended by VBE_MODES_END
  uint16_t modeAttrs;    // mode attributes of every mode (VBE_MODE_...)
  uint8_t winAAttrs;     // window A: VBE_WIN_...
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
