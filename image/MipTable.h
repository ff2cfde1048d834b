// The level table of a mip-map image: level resolutions and positions in the file.
#pragma once

#include <cstdint>

constexpr int MIP_MAX_LEVELS = 15;        // entries of the level table
constexpr int MIPTABLE_FILE_SIZE = 132;   // bytes of the table in the file

struct MipLevel {
  int16_t xRes, yRes;   // resolution of the level
  int32_t offset;       // position of its first scanline, counted from the end of the table
};

struct MipTable {
  int16_t nLevels;                    // number of levels
  int16_t size;                       // the smaller side of level 0 (0 unless a tool sets it)
  int32_t bias;                       // level bias, 16.16 fixed point
  int32_t total;                      // bytes of level data after the table
  MipLevel levels[MIP_MAX_LEVELS];    // levels 0 to nLevels - 1
};

// A new table, all zero; freeMipTable ignores null.
MipTable* newMipTable();
void freeMipTable(MipTable* table);

// The table's byte counts and positions are 32-bit numbers: a product or sum that does not fit
// wraps, as the table's numbers always have, instead of overflowing a signed integer.

// The bytes of rows rows of xRes rgba8 pixels: a level's size, or how far into a level a row is.
constexpr int32_t mipBytes(int xRes, int rows) {
  return static_cast<int32_t>(static_cast<uint32_t>(xRes) * static_cast<uint32_t>(rows) * 4u);
}
constexpr int32_t mipAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Where a row of the level starts (rows in file order, the top one first), and where the data
// after the level starts.
constexpr int32_t mipRowOffset(const MipLevel& lv, int row) {
  return mipAdd(lv.offset, mipBytes(lv.xRes, row));
}
constexpr int32_t mipLevelEnd(const MipLevel& lv) { return mipRowOffset(lv, lv.yRes); }

// Level w becomes xRes x yRes, placed right after level w - 1 (level 0 at the start of the
// data). The number of levels and the total are left to the caller, who sets them once the
// pyramid is known.
void setMipLevel(MipTable* mt, int w, int xRes, int yRes);
