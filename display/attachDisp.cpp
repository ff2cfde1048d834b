// Bringing the card into a 256-colour mode: the mode from WINDOW_KORV, the VBE checks, the mode's
// memory windows.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "display/Display.h"
#include "display/vbe.h"
#include "display/vesa.h"
#include "runtime/Error.h"
#include "runtime/byteOrder.h"
#include "runtime/ourGetEnv.h"

VesaState vesa = {};

namespace {

struct VesaMode {
  int mode;
  int16_t width;
  int16_t height;
};
const VesaMode vesaModes[] = {{0x13, 320, 200},   {0x100, 640, 400},  {0x101, 640, 480},
                              {0x103, 800, 600},  {0x105, 1024, 768}, {0x107, 1280, 1024}};

// One decimal integer as the formatted scan's %d reads it: white space, a sign, digits.
bool scanInt(const char** pos, int* value) {
  const char* p = *pos;
  char* end;
  long v = strtol(p, &end, 10);
  if (end == p) return false;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  *value = static_cast<int>(v);
  *pos = end;
  return true;
}

// Whether mode is in the controller's mode list: 16-bit numbers ending with 0xFFFF, behind
// the far pointer at offset 14 of the controller information.
bool inModeList(int mode) {
  const uint16_t off = getLE16(vesa.ctrlInfo + 14);
  const uint16_t seg = getLE16(vesa.ctrlInfo + 16);
  for (uint32_t at = off; at + 2 <= 0x10000; at += 2) {
    const uint8_t* p = vbeSpan(seg, static_cast<uint16_t>(at), 2, VBE_READ);
    if (!p) return false;
    const uint16_t m = getLE16(p);
    if (m == 0xFFFF) return false;
    if (m == mode) return true;
  }
  return false;
}

int granularityShift(int kb) {
  for (int shift = 10; shift <= 16; ++shift)
    if (kb == (1 << (shift - 10))) return shift;
  return -1;
}

}  // namespace

int attachDisplay(Display* d) {
  const char* value = ourGetEnv("WINDOW_KORV");
  if (!value) return initDisplay(d, -1);
  int width, height;
  const char* p = value;
  if (!scanInt(&p, &width) || !scanInt(&p, &height)) {
    Error("attachDisplay: WINDOW_KORV value garbled\n");
    return 1;
  }
  for (const VesaMode& m : vesaModes)
    if (m.width == width && m.height == height) return initDisplay(d, m.mode);
  Error("attachDisplay: %d x %d ", width, height);
  Error("resolution - not supported\n");
  return 1;
}

int initDisplay(Display* d, int mode) {
  // The card may have been set to another mode since a display last used it.
  vesa.winPos[0] = vesa.winPos[1] = -1;

  VbeRegs r{0x4F00, 0, 0, 0, vesa.ctrlInfo};
  memset(vesa.ctrlInfo, 0, sizeof vesa.ctrlInfo);
  vbeInt10(&r);
  vesa.vbePresent = r.ax == 0x004F;
  if (vesa.vbePresent && memcmp(vesa.ctrlInfo, "VESA", 4) != 0) {
    Error("initDisplay: VESA signature block not found\n");
    return 1;
  }

  int current;
  if (vesa.vbePresent) {
    r = VbeRegs{0x4F03, 0, 0, 0, nullptr};
    vbeInt10(&r);
    if (r.ax != 0x004F) {
      Error("initDisplay: Error reading VESA mode\n");
      return 1;
    }
    current = r.bx;
  } else {
    r = VbeRegs{0x0F00, 0, 0, 0, nullptr};
    vbeInt10(&r);
    current = r.ax & 0xFF;
  }

  const int want = mode == -1 ? current : mode;
  const VesaMode* m = nullptr;
  for (const VesaMode& vm : vesaModes)
    if (vm.mode == want) m = &vm;
  if (!m) {
    Error("initDisplay: VDI does not support ");
    Error("SVGA mode (0x%04x)\n", want);
    return 1;
  }
  d->screen.xres = d->window.xres = m->width;
  d->screen.yres = d->window.yres = m->height;

  if (want != current) {
    if (want != 0x13) {
      if (!vesa.vbePresent) {
        Error("initDisplay: VESA BIOS Extension ");
        Error("not present\n");
        return 1;
      }
      if (!inModeList(want)) {
        Error("initDisplay: VGA card does not");
        Error(" support VESA mode (0x%04x)\n", want);
        return 1;
      }
    }
    if (vesa.vbePresent) {
      r = VbeRegs{0x4F02, static_cast<uint16_t>(want), 0, 0, nullptr};
      vbeInt10(&r);
      if (r.ax != 0x004F) {
        Error("initDisplay: Error initializing ");
        Error("VESA mode (0x%04x)\n", want);
        return 1;
      }
    } else {
      r = VbeRegs{static_cast<uint16_t>(want & 0xFF), 0, 0, 0, nullptr};
      vbeInt10(&r);
    }
  }
  vesa.mode = want;

  memset(vesa.modeInfo, 0, sizeof vesa.modeInfo);
  if (want == 0x13) {
    vesa.modeInfo[2] = 7;        // window A: exists, readable, writable
    vesa.modeInfo[4] = 64;       // granularity, KB
    vesa.modeInfo[6] = 64;       // window size, KB
    vesa.modeInfo[9] = 0xA0;     // window A segment 0xA000
    putLE16(vesa.modeInfo + 16, 320);
  } else {
    r = VbeRegs{0x4F01, 0, static_cast<uint16_t>(want), 0, vesa.modeInfo};
    vbeInt10(&r);
    if (r.ax != 0x004F) {
      Error("initDisplay: Error getting info ");
      Error("about VESA mode (0x%04x)\n", want);
      return 1;
    }
    if ((getLE16(vesa.modeInfo) & 1) == 0) {
      Error("initDisplay: VESA mode ");
      Error("(0x%04x) is disabled\n", want);
      return 1;
    }
  }

  const int granularity = getLE16(vesa.modeInfo + 4);
  const int shift = granularityShift(granularity);
  if (shift < 0) {
    Error("initDisplay: Unsupported window granularity ");
    Error("(%d)\n", granularity);
    return 1;
  }
  vesa.granShift = shift;
  vesa.granMask = (1u << shift) - 1;
  vesa.winBytes = static_cast<uint32_t>(getLE16(vesa.modeInfo + 6)) * 1024u;
  vesa.winSeg[0] = getLE16(vesa.modeInfo + 8);
  vesa.winSeg[1] = getLE16(vesa.modeInfo + 10);
  vesa.pitch = getLE16(vesa.modeInfo + 16);

  const uint8_t winA = vesa.modeInfo[2];
  const uint8_t winB = vesa.modeInfo[3];
  vesa.readWin = (winA & 3) == 3 ? 0 : (winB & 3) == 3 ? 1 : 0;
  vesa.writeWin = (winA & 5) == 5 ? 0 : (winB & 5) == 5 ? 1 : 0;
  return 0;
}
