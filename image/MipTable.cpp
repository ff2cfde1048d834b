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
