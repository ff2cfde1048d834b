// The VESA device's pixel and row methods: window coordinates to screen rows and columns, the
// clip to the screen, and banked addressing through the card's memory windows.
#include <algorithm>
#include <cstring>

#include "display/Display.h"
#include "display/vbe.h"
#include "display/vesa.h"

namespace {

// The video address of screen pixel (col, row) in window w: its offset in the window's
// segment; the window is moved to the pixel's bank when it is not there yet. Returns the bytes
// left in the window from that address.
uint32_t videoAddress(int w, int col, int row, uint16_t* addr) {
  const uint32_t offset = static_cast<uint32_t>(row) * vesa.pitch + static_cast<uint32_t>(col);
  uint32_t bank;
  uint32_t low;
  if (vesa.granShift == 16) {
    bank = offset >> 16;
    low = offset & 0xFFFF;
  } else {
    bank = offset >> vesa.granShift;
    low = offset & vesa.granMask;
  }
  if (static_cast<int32_t>(bank) != vesa.winPos[w]) {
    const uint16_t which = static_cast<uint16_t>(VBE_WINDOW_SET << 8 | w);
    VbeRegs r{VBE_WINDOW, which, 0, static_cast<uint16_t>(bank), nullptr};
    vbeInt10(&r);
    vesa.winPos[w] = static_cast<int32_t>(bank);
  }
  *addr = static_cast<uint16_t>(low);
  return vesa.winBytes > low ? vesa.winBytes - low : 0;
}

// The screen row and the clipped column range of a run in window coordinates; false when none
// of it is on the screen. first is the index of the first pixel shown.
struct ScreenRun {
  int col;
  int row;
  int count;
  int first;
};

bool toScreen(const Display* d, int x, int y, int count, ScreenRun* s) {
  s->row = d->topRow - d->window.yoff - y;
  if (s->row < d->screen.yoff || s->row > d->screen.y1 || count <= 0) return false;
  const int col = x + d->window.xoff;
  const int left = std::max<int>(col, d->screen.xoff);
  const int right = std::min<int>(col + count - 1, d->screen.x1);
  if (right < left) return false;
  s->col = left;
  s->count = right - left + 1;
  s->first = left - col;
  return true;
}

// Walks a screen run through the window in pieces that do not cross the window's end, moving
// the window from bank to bank; put is called with each piece's memory, length and column.
template <class Put> void eachPiece(int w, int access, const ScreenRun& s, Put put) {
  int col = s.col;
  int left = s.count;
  while (left > 0) {
    uint16_t addr;
    const uint32_t room = videoAddress(w, col, s.row, &addr);
    if (room == 0) return;
    const int n = room < static_cast<uint32_t>(left) ? static_cast<int>(room) : left;
    if (uint8_t* mem = vbeSpan(vesa.winSeg[w], addr, static_cast<uint32_t>(n), access)) put(mem, n, col);
    col += n;
    left -= n;
  }
}

}  // namespace

int vesaFillRow(Display* d, int16_t x, int16_t y, int16_t count, const uint8_t* colour) {
  if (d->shrink != 0 && !d->minifyPix(d, &x, &y, &count, colour)) return 0;
  ScreenRun s;
  if (!toScreen(d, x, y, count, &s)) return 0;
  uint8_t raw;
  if (d->color2raw(d, colour, &raw, 1, static_cast<int16_t>(s.col), static_cast<int16_t>(s.row))) return 1;
  eachPiece(vesa.writeWin, VBE_WRITE, s, [raw](uint8_t* mem, int n, int) { memset(mem, raw, static_cast<size_t>(n)); });
  return 0;
}

int vesaDithRow(Display* d, int16_t x, int16_t y, int16_t count, const uint8_t* colour) {
  if (d->shrink != 0 && !d->minifyPix(d, &x, &y, &count, colour)) return 0;
  ScreenRun s;
  if (!toScreen(d, x, y, count, &s)) return 0;
  int result = 0;
  // Each piece is told its own first column, so the pattern runs on across a bank boundary.
  eachPiece(vesa.writeWin, VBE_WRITE, s, [&](uint8_t* mem, int n, int col) {
    result |= d->rawFillRow(d, colour, mem, static_cast<int16_t>(n), static_cast<int16_t>(col),
                            static_cast<int16_t>(s.row));
  });
  return result;
}

int vesaPutPix(Display* d, int16_t x, int16_t y, const uint8_t* colour) {
  if (d->shrink != 0) {
    int16_t one = 1;
    if (!d->minifyPix(d, &x, &y, &one, colour)) return 0;
  }
  ScreenRun s;
  if (!toScreen(d, x, y, 1, &s)) return 0;
  uint8_t raw;
  if (d->color2raw(d, colour, &raw, 1, static_cast<int16_t>(s.col), static_cast<int16_t>(s.row))) return 1;
  eachPiece(vesa.writeWin, VBE_WRITE, s, [raw](uint8_t* mem, int, int) { *mem = raw; });
  return 0;
}

int vesaGetPix(Display* d, int16_t x, int16_t y, uint8_t* colour) {
  memset(colour, 0, DISP_COLOR_BYTES);
  ScreenRun s;
  if (!toScreen(d, x, y, 1, &s)) return 0;
  int result = 0;
  eachPiece(vesa.readWin, VBE_READ, s, [&](uint8_t* mem, int, int) { result = d->raw2color(d, mem, colour, 1); });
  return result;
}

int vesaGetRow(Display* d, int16_t x, int16_t y, int16_t count, uint8_t* colours) {
  if (count <= 0) return 0;
  ScreenRun s;
  const bool on = toScreen(d, x, y, count, &s);
  if (!on || s.count < count) memset(colours, 0, static_cast<size_t>(count) * DISP_COLOR_BYTES);
  if (!on) return 0;
  int result = 0;
  eachPiece(vesa.readWin, VBE_READ, s, [&](uint8_t* mem, int n, int col) {
    uint8_t* out = colours + static_cast<size_t>(s.first + col - s.col) * DISP_COLOR_BYTES;
    result |= d->raw2color(d, mem, out, static_cast<int16_t>(n));
  });
  return result;
}
