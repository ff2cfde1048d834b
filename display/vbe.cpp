// The emulated video card: VGA modes 3 and 0x13, the VBE 1.x functions the display uses, a
// 256-entry DAC and a banked video memory, with the screen kept in a PNG file between runs.
//
// The card stands for hardware outside the program, so its video memory and the buffers of the
// screen file come from the C library, not from the accounted allocator: the program's byte
// counts stay those of the program.
#include "display/vbe.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "display/vbeScreen.h"
#include "runtime/Error.h"
#include "runtime/byteOrder.h"
#include "runtime/ourGetEnv.h"

namespace {

// The BIOS ROM: the OEM name and the mode list that the controller information points at.
enum : uint16_t { ROM_OEM = 0x0080, ROM_MODES = 0x0100, ROM_BYTES = 0x0200 };

// One memory window as the current mode shows it.
struct Window {
  uint8_t attrs;
  uint16_t segment;
  uint32_t bytes;     // how much of the video memory it shows
};

struct Card {
  VbeCard kind = vbeDefaultCard();  // what the machine has, fixed while the card is on
  int users = 0;              // vbeOpen calls not yet closed
  uint16_t mode = VIDEO_TEXT;
  uint8_t* vram = nullptr;
  uint32_t vramBytes = 0;
  uint8_t dac[768];
  uint32_t winPos[2] = {0, 0};
  bool changed = false;       // the screen differs from its file
  bool keepScreen = false;    // a screen file is named
  char screenName[4096];
  uint8_t rom[ROM_BYTES];
  VbeCounts counts{};
};

Card card;
VbeCard nextKind = vbeDefaultCard();

bool isGraphics(int mode) { return videoModeOf(mode) != nullptr; }

bool inModeList(int mode) {
  for (uint16_t m : card.kind.modes) {
    if (m == VBE_MODES_END) break;
    if (m == mode) return true;
  }
  return false;
}

// The modes the card can be in: text, VGA 0x13, and the VBE modes of its list that it knows.
bool canShow(int mode) {
  if (mode == VIDEO_TEXT || mode == VIDEO_VGA) return true;
  return card.kind.vbe && inModeList(mode) && isGraphics(mode);
}

int pitchOf(int mode) {
  const VideoMode* m = videoModeOf(mode);
  if (!m) return 0;
  return mode == VIDEO_VGA ? m->width : m->width + card.kind.pitchPad;
}

// Window w of the current mode; attrs 0 when there is none.
Window windowOf(int w) {
  if (card.mode == VIDEO_VGA) {
    if (w == 0) return {VGA_WIN_ATTRS, VGA_WIN_SEG, 0x10000};
    return {0, 0, 0};
  }
  if (!isGraphics(card.mode)) return {0, 0, 0};
  // A real-mode segment shows 64 KB at most.
  uint32_t bytes = static_cast<uint32_t>(card.kind.winSize) * 1024u;
  if (bytes > 0x10000) bytes = 0x10000;
  if (w == 0) return {card.kind.winAAttrs, card.kind.winASeg, bytes};
  return {card.kind.winBAttrs, card.kind.winBSeg, bytes};
}

uint32_t granularityBytes() {
  return card.mode == VIDEO_VGA ? 0x10000u : static_cast<uint32_t>(card.kind.granularity) * 1024u;
}

void setVideoMode(uint16_t mode, bool clear) {
  card.mode = mode;
  card.winPos[0] = card.winPos[1] = 0;
  if (clear && card.vram) memset(card.vram, 0, card.vramBytes);
  if (isGraphics(mode)) card.changed = true;
}

void buildRom() {
  memset(card.rom, 0, sizeof card.rom);
  static const char oem[] = "Emulated SVGA";
  memcpy(card.rom + ROM_OEM, oem, sizeof oem);
  int n = 0;
  for (uint16_t m : card.kind.modes) {
    putLE16(card.rom + ROM_MODES + 2 * n++, m);
    if (m == VBE_MODES_END) break;
  }
  if (n == 16 && card.kind.modes[15] != VBE_MODES_END) putLE16(card.rom + ROM_MODES + 2 * n, VBE_MODES_END);
}

void controllerInfo(uint8_t* block) {
  memset(block, 0, 256);
  memcpy(block + VBE_CI_SIGNATURE, card.kind.signature, 4);
  putLE16(block + VBE_CI_VERSION, 0x0102);
  putLE16(block + VBE_CI_OEM, ROM_OEM);
  putLE16(block + VBE_CI_OEM + 2, VBE_ROM_SEG);
  putLE16(block + VBE_CI_MODES, ROM_MODES);
  putLE16(block + VBE_CI_MODES + 2, VBE_ROM_SEG);
  putLE16(block + VBE_CI_MEMORY, static_cast<uint16_t>(card.kind.memoryKB / 64));
}

bool modeInfo(uint16_t mode, uint8_t* block) {
  const VideoMode* m = videoModeOf(mode);
  if (card.kind.failModeInfo || !m || !inModeList(mode)) return false;
  memset(block, 0, 256);
  const bool vga = mode == VIDEO_VGA;
  const int pitch = pitchOf(mode);
  putLE16(block + VBE_MI_ATTRS, card.kind.modeAttrs);
  block[VBE_MI_WIN_A_ATTRS] = vga ? VGA_WIN_ATTRS : card.kind.winAAttrs;
  block[VBE_MI_WIN_B_ATTRS] = vga ? 0 : card.kind.winBAttrs;
  putLE16(block + VBE_MI_GRANULARITY, vga ? 64 : card.kind.granularity);
  putLE16(block + VBE_MI_WIN_SIZE, vga ? 64 : card.kind.winSize);
  putLE16(block + VBE_MI_WIN_A_SEG, vga ? VGA_WIN_SEG : card.kind.winASeg);
  putLE16(block + VBE_MI_WIN_B_SEG, vga ? 0 : card.kind.winBSeg);
  putLE16(block + VBE_MI_PITCH, static_cast<uint16_t>(pitch));
  putLE16(block + VBE_MI_X_RES, static_cast<uint16_t>(m->width));
  putLE16(block + VBE_MI_Y_RES, static_cast<uint16_t>(m->height));
  block[VBE_MI_CHAR_W] = 8;
  block[VBE_MI_CHAR_H] = 16;
  block[VBE_MI_PLANES] = 1;
  block[VBE_MI_BITS] = 8;
  block[VBE_MI_BANKS] = 1;
  block[VBE_MI_MODEL] = VBE_MODEL_PACKED;
  const uint32_t page = static_cast<uint32_t>(pitch) * static_cast<uint32_t>(m->height);
  block[VBE_MI_PAGES] = static_cast<uint8_t>(page && card.vramBytes / page ? card.vramBytes / page - 1 : 0);
  block[VBE_MI_RESERVED] = 1;
  return true;
}

void vbeCall(VbeRegs* r) {
  switch (r->ax) {
    case VBE_CONTROLLER_INFO:
      controllerInfo(static_cast<uint8_t*>(r->buf));
      r->ax = VBE_OK;
      return;
    case VBE_MODE_INFO:
      r->ax = modeInfo(r->cx, static_cast<uint8_t*>(r->buf)) ? VBE_OK : VBE_FAILED;
      return;
    case VBE_SET_MODE: {
      const uint16_t mode = r->bx & ~VBE_KEEP_MEMORY;
      if (card.kind.failSetMode || !canShow(mode)) {
        r->ax = VBE_FAILED;
        return;
      }
      setVideoMode(mode, (r->bx & VBE_KEEP_MEMORY) == 0);
      r->ax = VBE_OK;
      return;
    }
    case VBE_GET_MODE:
      if (card.kind.failGetMode) {
        r->ax = VBE_FAILED;
        return;
      }
      r->bx = card.mode;
      r->ax = VBE_OK;
      return;
    case VBE_WINDOW: {
      const int w = r->bx & 0xFF;
      const int sub = r->bx >> 8;
      // Mode 0x13 shows its one window at position 0 and has no banks.
      if (w > 1 || card.mode == VIDEO_VGA || !(windowOf(w).attrs & VBE_WIN_EXISTS) ||
          (sub != VBE_WINDOW_SET && sub != VBE_WINDOW_GET)) {
        r->ax = VBE_FAILED;
        return;
      }
      if (sub == VBE_WINDOW_SET) {
        card.winPos[w] = r->dx;
        ++card.counts.windowSets;
      } else {
        r->dx = static_cast<uint16_t>(card.winPos[w]);
      }
      r->ax = VBE_OK;
      return;
    }
    default:
      r->ax = VBE_FAILED;
      return;
  }
}

void paletteBlock(VbeRegs* r, bool write) {
  uint8_t* buf = static_cast<uint8_t*>(r->buf);
  for (uint32_t i = 0; i < r->cx; ++i) {
    const uint32_t entry = static_cast<uint32_t>(r->bx) + i;
    if (entry > 255) break;
    for (int c = 0; c < 3; ++c) {
      if (write)
        card.dac[3 * entry + c] = buf[3 * i + c] & 0x3F;
      else
        buf[3 * i + c] = card.dac[3 * entry + c];
    }
  }
  if (write && isGraphics(card.mode)) card.changed = true;
}

bool screenSizeOk(int width, int height) { return videoModeOfSize(width, height) != nullptr; }

// Starts the card from its screen file, or in text mode. False, with the card off, when the
// name holds a file of the user's that is no screen: the card would replace it at the end.
bool powerOn() {
  card.kind = nextKind;
  card.mode = VIDEO_TEXT;
  card.winPos[0] = card.winPos[1] = 0;
  card.changed = false;
  card.counts = VbeCounts{};
  // The DAC of a card that shows nothing yet: a grey ramp.
  for (int i = 0; i < 256; ++i) card.dac[3 * i] = card.dac[3 * i + 1] = card.dac[3 * i + 2] = static_cast<uint8_t>(i >> 2);
  buildRom();

  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  uint8_t dac[768];
  const char* name = getDefault("SCREEN_KORV", "korvscreen.png");
  card.keepScreen = strlen(name) < sizeof card.screenName;
  ScreenFile got = SCREEN_ABSENT;
  if (card.keepScreen) {
    strcpy(card.screenName, name);
    const char* kind = nullptr;
    got = readScreenPng(card.screenName, screenSizeOk, &pixels, &width, &height, dac, &kind);
    switch (got) {
      case SCREEN_OK:
      case SCREEN_ABSENT:
        break;
      case SCREEN_NOT_SCREEN:
        Error("vbeOpen: screen file '%s' is not an 8-bit palette PNG of a video mode's size\n", name);
        return false;
      case SCREEN_NOT_REGULAR:
        Error("vbeOpen: screen file '%s' is %s, not a regular file\n", name, kind);
        return false;
      case SCREEN_BROKEN_LINK:
        Error("vbeOpen: screen file '%s' is a link to nothing\n", name);
        return false;
      case SCREEN_UNREADABLE:
        Error("vbeOpen: screen file '%s' cannot be read\n", name);
        return false;
    }
  } else {
    Error("vbeOpen: screen file name too long, the screen is not kept\n");
  }

  card.vramBytes = static_cast<uint32_t>(card.kind.memoryKB) * 1024u;
  card.vram = static_cast<uint8_t*>(calloc(card.vramBytes ? card.vramBytes : 1, 1));
  if (!card.vram) {
    free(pixels);
    Error("vbeOpen: no memory for the video memory\n");
    ourExit(EXIT_RESOURCE);
  }
  if (got != SCREEN_OK) return true;
  const VideoMode* m = videoModeOfSize(width, height);
  const int pitch = pitchOf(m->mode);
  if (!canShow(m->mode) || static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height) > card.vramBytes) {
    Error("vbeOpen: the card has no mode for the %d x %d screen of '%s', it starts in text mode\n",
          width, height, card.screenName);
    free(pixels);
    return true;
  }
  card.mode = m->mode;
  for (int y = 0; y < height; ++y)
    memcpy(card.vram + static_cast<size_t>(y) * static_cast<size_t>(pitch),
           pixels + static_cast<size_t>(y) * static_cast<size_t>(width), static_cast<size_t>(width));
  memcpy(card.dac, dac, sizeof dac);
  free(pixels);
  return true;
}

// Writes the screen back when it was changed; false when that failed.
bool powerOff() {
  const VideoMode* m = videoModeOf(card.mode);
  const int pitch = pitchOf(card.mode);
  bool ok = true;
  if (card.keepScreen && card.changed && m &&
      static_cast<uint64_t>(pitch) * static_cast<uint64_t>(m->height) <= card.vramBytes) {
    if (writeScreenPng(card.screenName, card.vram, pitch, m->width, m->height, card.dac) != 0) {
      const int e = errno;
      Error("vbeClose: Error writing screen file '%s'\n", card.screenName);
      errorReason("vbeClose", e);
      ok = false;
    }
  }
  free(card.vram);
  card.vram = nullptr;
  card.vramBytes = 0;
  card.mode = VIDEO_TEXT;
  card.changed = false;
  return ok;
}

}  // namespace

VbeCard vbeDefaultCard() {
  VbeCard c{};
  c.vbe = true;
  memcpy(c.signature, "VESA", 4);
  for (uint16_t& m : c.modes) m = VBE_MODES_END;
  int n = 0;
  for (const VideoMode& m : videoModes) c.modes[n++] = m.mode;
  c.modeAttrs = VBE_MODE_SUPPORTED | VBE_MODE_EXTINFO | VBE_MODE_COLOUR | VBE_MODE_GRAPHICS;
  c.winAAttrs = VBE_WIN_EXISTS | VBE_WIN_READABLE | VBE_WIN_WRITABLE;
  c.winBAttrs = 0;
  c.granularity = 64;
  c.winSize = 64;
  c.winASeg = VGA_WIN_SEG;
  c.winBSeg = 0;
  c.pitchPad = 0;
  c.memoryKB = 2048;
  return c;
}

void vbeSetCard(const VbeCard& kind) { nextKind = kind; }

int vbeOpen() {
  if (card.users == 0 && !powerOn()) return 1;
  ++card.users;
  return 0;
}

int vbeClose() {
  if (card.users <= 0) return 0;
  if (--card.users == 0 && !powerOff()) return 1;
  return 0;
}

void vbeInt10(VbeRegs* r) {
  const uint8_t al = static_cast<uint8_t>(r->ax & 0xFF);
  switch (r->ax & 0xFF00) {
    case VGA_SET_MODE: {
      const uint16_t mode = al & ~VGA_KEEP_MEMORY;
      if (mode == VIDEO_TEXT || mode == VIDEO_VGA) setVideoMode(mode, (al & VGA_KEEP_MEMORY) == 0);
      return;
    }
    case VGA_GET_MODE:
      r->ax = static_cast<uint16_t>(((card.mode == VIDEO_VGA ? 40 : 80) << 8) | (card.mode & 0xFF));
      r->bx &= 0x00FF;
      return;
    case VGA_PALETTE:
      if (r->ax == VGA_SET_DAC_BLOCK) paletteBlock(r, true);
      if (r->ax == VGA_GET_DAC_BLOCK) paletteBlock(r, false);
      return;
    case VBE_FUNCTIONS:
      if (card.kind.vbe) vbeCall(r);
      return;
    default:
      return;
  }
}

uint8_t* vbeSpan(uint16_t segment, uint16_t offset, uint32_t len, int access) {
  if (segment == VBE_ROM_SEG) {
    if (access != VBE_READ || static_cast<uint32_t>(offset) + len > ROM_BYTES) return nullptr;
    return card.rom + offset;
  }
  if (!card.vram) return nullptr;
  const uint8_t need = access == VBE_WRITE ? VBE_WIN_WRITABLE : VBE_WIN_READABLE;
  for (int w = 0; w < 2; ++w) {
    const Window win = windowOf(w);
    if ((win.attrs & VBE_WIN_EXISTS) == 0 || (win.attrs & need) == 0 || win.segment != segment) continue;
    // Past the window's end there is no memory in the segment: nothing is there.
    if (static_cast<uint32_t>(offset) + len > win.bytes) return nullptr;
    const uint64_t at = static_cast<uint64_t>(card.winPos[w]) * granularityBytes() + offset;
    if (at + len > card.vramBytes) return nullptr;
    if (access == VBE_WRITE) {
      ++card.counts.writeSpans;
      card.changed = true;
    } else {
      ++card.counts.readSpans;
    }
    return card.vram + at;
  }
  return nullptr;
}

VbeCounts vbeCounts() { return card.counts; }
void vbeResetCounts() { card.counts = VbeCounts{}; }

int vbeCurrentMode() { return card.mode; }
int vbePitch() { return pitchOf(card.mode); }

int vbePeek(uint32_t offset) {
  if (!card.vram || offset >= card.vramBytes) return -1;
  return card.vram[offset];
}

void vbeDac(uint8_t dac[768]) { memcpy(dac, card.dac, sizeof card.dac); }
