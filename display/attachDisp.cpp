// Bringing the card into a 256-colour mode: the mode from WINDOW_KORV, the VBE checks, the mode's
// memory windows.
#include <climits>
#include <cstdio>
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

// Whether mode is in the controller's mode list, behind a far pointer of the controller
// information.
bool inModeList(int mode) {
  const uint16_t off = getLE16(vesa.ctrlInfo + VBE_CI_MODES);
  const uint16_t seg = getLE16(vesa.ctrlInfo + VBE_CI_MODES + 2);
  for (uint32_t at = off; at + 2 <= 0x10000; at += 2) {
    const uint8_t* p = vbeSpan(seg, static_cast<uint16_t>(at), 2, VBE_READ);
    if (!p) return false;
    const uint16_t m = getLE16(p);
    if (m == VBE_MODES_END) return false;
    if (m == mode) return true;
  }
  return false;
}

int granularityShift(int kb) {
  for (int shift = 10; shift <= 16; ++shift)
    if (kb == (1 << (shift - 10))) return shift;
  return -1;
}

// The setting to give, after a failure that a usable WINDOW_KORV would have spared.
int askForMode() {
  char modes[128];
  int n = 0;
  for (const VideoMode& m : videoModes)
    n += snprintf(modes + n, sizeof modes - static_cast<size_t>(n), "%s%d %d", n ? ", " : "", m.width, m.height);
  Error("attachDisplay: set WINDOW_KORV to the video mode to show, its width and height: %s\n", modes);
  return 1;
}

}  // namespace

int attachDisplay(Display* d) {
  const char* value = ourGetEnv("WINDOW_KORV");
  // Without the setting, the card keeps the mode its screen file was in; a card in text mode
  // (no screen file) has none to keep.
  if (!value) return initDisplay(d, -1) ? askForMode() : 0;
  int width, height;
  const char* p = value;
  if (!scanInt(&p, &width) || !scanInt(&p, &height)) {
    Error("attachDisplay: WINDOW_KORV value garbled\n");
    return askForMode();
  }
  if (const VideoMode* m = videoModeOfSize(width, height)) return initDisplay(d, m->mode);
  Error("attachDisplay: %d x %d resolution - not supported\n", width, height);
  return askForMode();
}

int initDisplay(Display* d, int mode) {
  // The card may have been set to another mode since a display last used it.
  vesa.winPos[0] = vesa.winPos[1] = -1;

  VbeRegs r{VBE_CONTROLLER_INFO, 0, 0, 0, vesa.ctrlInfo};
  memset(vesa.ctrlInfo, 0, sizeof vesa.ctrlInfo);
  vbeInt10(&r);
  vesa.vbePresent = r.ax == VBE_OK;
  if (vesa.vbePresent && memcmp(vesa.ctrlInfo + VBE_CI_SIGNATURE, "VESA", 4) != 0) {
    Error("initDisplay: VESA signature block not found\n");
    return 1;
  }

  int current;
  if (vesa.vbePresent) {
    r = VbeRegs{VBE_GET_MODE, 0, 0, 0, nullptr};
    vbeInt10(&r);
    if (r.ax != VBE_OK) {
      Error("initDisplay: Error reading VESA mode\n");
      return 1;
    }
    current = r.bx;
  } else {
    r = VbeRegs{VGA_GET_MODE, 0, 0, 0, nullptr};
    vbeInt10(&r);
    current = r.ax & 0xFF;
  }

  const int want = mode == -1 ? current : mode;
  const VideoMode* m = videoModeOf(want);
  if (!m) {
    Error("initDisplay: VDI does not support SVGA mode (0x%04x)\n", want);
    return 1;
  }
  d->screen.xres = d->window.xres = m->width;
  d->screen.yres = d->window.yres = m->height;

  if (want != current) {
    if (want != VIDEO_VGA) {
      if (!vesa.vbePresent) {
        Error("initDisplay: VESA BIOS Extension not present\n");
        return 1;
      }
      if (!inModeList(want)) {
        Error("initDisplay: VGA card does not support VESA mode (0x%04x)\n", want);
        return 1;
      }
    }
    if (vesa.vbePresent) {
      r = VbeRegs{VBE_SET_MODE, static_cast<uint16_t>(want), 0, 0, nullptr};
      vbeInt10(&r);
      if (r.ax != VBE_OK) {
        Error("initDisplay: Error initializing VESA mode (0x%04x)\n", want);
        return 1;
      }
    } else {
      r = VbeRegs{static_cast<uint16_t>(VGA_SET_MODE | (want & 0xFF)), 0, 0, 0, nullptr};
      vbeInt10(&r);
    }
  }
  vesa.mode = want;

  memset(vesa.modeInfo, 0, sizeof vesa.modeInfo);
  if (want == VIDEO_VGA) {
    // Mode 0x13 is the VGA's own: the VBE does not describe it, and its one window is known.
    vesa.modeInfo[VBE_MI_WIN_A_ATTRS] = VGA_WIN_ATTRS;
    putLE16(vesa.modeInfo + VBE_MI_GRANULARITY, 64);
    putLE16(vesa.modeInfo + VBE_MI_WIN_SIZE, 64);
    putLE16(vesa.modeInfo + VBE_MI_WIN_A_SEG, VGA_WIN_SEG);
    putLE16(vesa.modeInfo + VBE_MI_PITCH, static_cast<uint16_t>(m->width));
  } else {
    r = VbeRegs{VBE_MODE_INFO, 0, static_cast<uint16_t>(want), 0, vesa.modeInfo};
    vbeInt10(&r);
    if (r.ax != VBE_OK) {
      Error("initDisplay: Error getting info about VESA mode (0x%04x)\n", want);
      return 1;
    }
    if ((getLE16(vesa.modeInfo + VBE_MI_ATTRS) & VBE_MODE_SUPPORTED) == 0) {
      Error("initDisplay: VESA mode (0x%04x) is disabled\n", want);
      return 1;
    }
  }

  const int granularity = getLE16(vesa.modeInfo + VBE_MI_GRANULARITY);
  const int shift = granularityShift(granularity);
  if (shift < 0) {
    Error("initDisplay: Unsupported window granularity (%d)\n", granularity);
    return 1;
  }
  vesa.granShift = shift;
  vesa.granMask = (1u << shift) - 1;
  vesa.winBytes = static_cast<uint32_t>(getLE16(vesa.modeInfo + VBE_MI_WIN_SIZE)) * 1024u;
  vesa.winSeg[0] = getLE16(vesa.modeInfo + VBE_MI_WIN_A_SEG);
  vesa.winSeg[1] = getLE16(vesa.modeInfo + VBE_MI_WIN_B_SEG);
  vesa.pitch = getLE16(vesa.modeInfo + VBE_MI_PITCH);

  // Reading needs a window that exists and reads, writing one that exists and writes; A is
  // taken when neither has it.
  constexpr uint8_t readable = VBE_WIN_EXISTS | VBE_WIN_READABLE;
  constexpr uint8_t writable = VBE_WIN_EXISTS | VBE_WIN_WRITABLE;
  const uint8_t winA = vesa.modeInfo[VBE_MI_WIN_A_ATTRS];
  const uint8_t winB = vesa.modeInfo[VBE_MI_WIN_B_ATTRS];
  vesa.readWin = (winA & readable) == readable ? 0 : (winB & readable) == readable ? 1 : 0;
  vesa.writeWin = (winA & writable) == writable ? 0 : (winB & writable) == writable ? 1 : 0;
  return 0;
}
