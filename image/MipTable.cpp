// The level table of mip-map images.
#include "image/MipTable.h"

#include <cstring>

#include "runtime/getBytes.h"

MipTable* newMipTable() {
  MipTable* mt = static_cast<MipTable*>(getBytes(sizeof(MipTable)));
  memset(mt, 0, sizeof(MipTable));
  return mt;
}

void freeMipTable(MipTable* table) {
  if (table) freeBytes(table);
}

void setMipLevel(MipTable* mt, int w, int xRes, int yRes) {
  MipLevel& lv = mt->levels[w];
  lv.xRes = static_cast<int16_t>(xRes);
  lv.yRes = static_cast<int16_t>(yRes);
  // Levels must be set in ascending order, as each start comes from the level before: after a 64 x
  // 64 level 0, level 1 starts at 16384.
  lv.offset = w == 0 ? 0 : mipLevelEnd(mt->levels[w - 1]);
}
