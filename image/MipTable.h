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
