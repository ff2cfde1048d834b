// The palettes of the filter types, and moving palette entries to and from the hardware.
#include <cstring>

#include "display/colorMap.h"
#include "display/colorTables.h"
#include "display/vbe.h"
#include "runtime/Error.h"

namespace {

// The entries of first .. first + count - 1 that exist: false when none do.
bool clipEntries(int* first, int* count) {
  // Entries below 0 come off the count as well: first -2 with count 5 becomes first 0 with count
  // 3.
  if (*first < 0) {
    *count += *first;
    *first = 0;
  }
  // A first above 256 makes the count negative here, so the result is false. The cap also keeps 3
  // * count within the 768 bytes of dacBuf.
  if (*count > 256 - *first) *count = 256 - *first;
  return *count > 0;
}

// Undoes the bit packing of rawOf: red in bits 0 to 2, green in bits 3 to 5, blue in bits 6 and 7.
void cube332(Display* d) {
  using namespace colorTables;
  for (int i = 0; i < 256; ++i) {
    d->red[i] = L8[i & 7];
    d->green[i] = L8[(i >> 3) & 7];
    d->blue[i] = L4[(i >> 6) & 3];
  }
}

// Undoes the sum 42 * blue + 6 * green + red of color2raw252: entry 251 has red level 5, green
// level 6 and blue level 5.
void cube252(Display* d) {
  using namespace colorTables;
  for (int i = 0; i < 252; ++i) {
    d->red[i] = L6[i % 6];
    d->green[i] = L7[(i / 6) % 7];
    d->blue[i] = L6[i / 42];
  }
  for (int i = 252; i < 256; ++i) d->red[i] = d->green[i] = d->blue[i] = 255;
}

// Entry i has brightness i, so a raw byte is the channel value itself; all three flags together
// give grey.
void ramp(Display* d, bool r, bool g, bool b) {
  for (int i = 0; i < 256; ++i) {
    d->red[i] = r ? static_cast<uint8_t>(i) : 0;
    d->green[i] = g ? static_cast<uint8_t>(i) : 0;
    d->blue[i] = b ? static_cast<uint8_t>(i) : 0;
  }
}

}  // namespace

int setFilterType(Display* d, int32_t code) {
  // The type stays stored even when setColorMap then fails on it.
  d->filterType = static_cast<int16_t>(code);
  return setColorMap(d);
}

int setColorMap(Display* d) {
  const int type = d->filterType;
  switch (type) {
    case FILTER_NHNV:
    case FILTER_AHNV:
      // An unset flag (-1) selects the 3-3-2 cube too.
      if (d->ditherFlag == 1)
        cube252(d);
      else
        cube332(d);
      break;
    case FILTER_RED: ramp(d, true, false, false); break;
    case FILTER_GREEN: ramp(d, false, true, false); break;
    case FILTER_BLUE: ramp(d, false, false, true); break;
    case FILTER_GREY_R: case FILTER_GREY_G: case FILTER_GREY_B: case FILTER_GREY_A: case FILTER_LUMA:
      ramp(d, true, true, true);
      break;
    // FILTER_NULL, FILTER_AHSV and the two numbered codes end here, with the tables and the
    // hardware palette unchanged.
    default:
      Error("setColorMap: unknown type (%d)\n", type);
      return 1;
  }
  writeColorMap(d, d->red, d->green, d->blue, 0, 256);
  return 0;
}

int readColorMap(Display* d, uint8_t* red, uint8_t* green, uint8_t* blue, int first, int count) {
  const int asked = first;
  if (!clipEntries(&first, &count)) return 0;
  // Clipped entries keep their places in the caller's tables: with first -2, palette entry 0 goes
  // to red[2].
  const int skip = first - asked;
  VbeRegs r{VGA_GET_DAC_BLOCK, static_cast<uint16_t>(first), static_cast<uint16_t>(count), 0, d->dacBuf};
  vbeInt10(&r);
  for (int i = 0; i < count; ++i) {
    // Six bits widen to eight with the low two zero, so full intensity 63 reads as 252, not 255.
    red[skip + i] = static_cast<uint8_t>(d->dacBuf[3 * i] << 2);
    green[skip + i] = static_cast<uint8_t>(d->dacBuf[3 * i + 1] << 2);
    blue[skip + i] = static_cast<uint8_t>(d->dacBuf[3 * i + 2] << 2);
  }
  return 0;
}

int writeColorMap(Display* d, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                  int first, int count) {
  const int asked = first;
  if (!clipEntries(&first, &count)) return 0;
  const int skip = first - asked;
  for (int i = 0; i < count; ++i) {
    // The hardware gets the upper six bits (255 becomes 63), while the display's tables keep all
    // eight.
    d->dacBuf[3 * i] = static_cast<uint8_t>(red[skip + i] >> 2);
    d->dacBuf[3 * i + 1] = static_cast<uint8_t>(green[skip + i] >> 2);
    d->dacBuf[3 * i + 2] = static_cast<uint8_t>(blue[skip + i] >> 2);
  }
  // The tables given may be the display's own.
  memmove(d->red + first, red + skip, static_cast<size_t>(count));
  memmove(d->green + first, green + skip, static_cast<size_t>(count));
  memmove(d->blue + first, blue + skip, static_cast<size_t>(count));
  VbeRegs r{VGA_SET_DAC_BLOCK, static_cast<uint16_t>(first), static_cast<uint16_t>(count), 0, d->dacBuf};
  vbeInt10(&r);
  return 0;
}
