// The 132-byte mip table after the header of a mip-map file.
#include "image/TAVHeader.h"

#include "image/imageIO.h"
#include "runtime/Error.h"

void TAVencodeMipTable(const MipTable* mt, uint8_t out[MIPTABLE_FILE_SIZE]) {
  putLE16(out + 0, static_cast<uint16_t>(mt->nLevels));
  putLE16(out + 2, static_cast<uint16_t>(mt->size));
  putLE32(out + 4, static_cast<uint32_t>(mt->bias));
  putLE32(out + 8, static_cast<uint32_t>(mt->total));
  for (int i = 0; i < MIP_MAX_LEVELS; ++i) {
    uint8_t* p = out + 12 + 8 * i;
    putLE16(p, static_cast<uint16_t>(mt->levels[i].xRes));
    putLE16(p + 2, static_cast<uint16_t>(mt->levels[i].yRes));
    putLE32(p + 4, static_cast<uint32_t>(mt->levels[i].offset));
  }
}

void TAVdecodeMipTable(const uint8_t in[MIPTABLE_FILE_SIZE], MipTable* mt) {
  mt->nLevels = static_cast<int16_t>(getLE16(in + 0));
  mt->size = static_cast<int16_t>(getLE16(in + 2));
  mt->bias = static_cast<int32_t>(getLE32(in + 4));
  mt->total = static_cast<int32_t>(getLE32(in + 8));
  for (int i = 0; i < MIP_MAX_LEVELS; ++i) {
    const uint8_t* p = in + 12 + 8 * i;
    mt->levels[i].xRes = static_cast<int16_t>(getLE16(p));
    mt->levels[i].yRes = static_cast<int16_t>(getLE16(p + 2));
    mt->levels[i].offset = static_cast<int32_t>(getLE32(p + 4));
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
