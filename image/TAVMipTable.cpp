// The 132-byte mip table after the header of a mip-map file.
#include "image/TAVHeader.h"

#include "image/imageIO.h"
#include "runtime/Error.h"

void TAVencodeMipTable(const MipTable* mt, uint8_t out[MIPTABLE_FILE_SIZE]) {
  putLE16s(out + 0, mt->nLevels);
  putLE16s(out + 2, mt->size);
  putLE32s(out + 4, mt->bias);
  putLE32s(out + 8, mt->total);
  for (int i = 0; i < MIP_MAX_LEVELS; ++i) {
    uint8_t* p = out + 12 + 8 * i;
    putLE16s(p, mt->levels[i].xRes);
    putLE16s(p + 2, mt->levels[i].yRes);
    putLE32s(p + 4, mt->levels[i].offset);
  }
}

void TAVdecodeMipTable(const uint8_t in[MIPTABLE_FILE_SIZE], MipTable* mt) {
  mt->nLevels = getLE16s(in + 0);
  mt->size = getLE16s(in + 2);
  mt->bias = getLE32s(in + 4);
  mt->total = getLE32s(in + 8);
  for (int i = 0; i < MIP_MAX_LEVELS; ++i) {
    const uint8_t* p = in + 12 + 8 * i;
    mt->levels[i].xRes = getLE16s(p);
    mt->levels[i].yRes = getLE16s(p + 2);
    mt->levels[i].offset = getLE32s(p + 4);
  }
}

int TAVgetMipTable(Image* img) {
  uint8_t raw[MIPTABLE_FILE_SIZE];
  if (seekTo(img->fd, TAV_CMAP_OFFSET)) {
    Error("TAVgetMipTable: Error seek\n");
    return 1;
  }
  if (readFull(img->fd, raw, sizeof raw) != MIPTABLE_FILE_SIZE) {
    Error("TAVgetMipTable: Error reading miptable\n");
    return 1;
  }
  TAVdecodeMipTable(raw, img->mipTable);
  if (img->swapped) TAVswapMipTable(img->mipTable);
  return 0;
}

int TAVputMipTable(Image* img) {
  uint8_t raw[MIPTABLE_FILE_SIZE];
  if (seekTo(img->fd, TAV_CMAP_OFFSET)) {
    Error("TAVputMipTable: Error seek\n");
    return 1;
  }
  MipTable mt = *img->mipTable;
  if (img->swapped) TAVswapMipTable(&mt);
  TAVencodeMipTable(&mt, raw);
  if (writeFull(img->fd, raw, sizeof raw) != MIPTABLE_FILE_SIZE) {
    Error("TAVputMipTable: Error writing miptable\n");
    return 1;
  }
  return 0;
}
