// The 132-byte mip table after the header of a mip-map file, and the rows of the levels it
// places.
#include "image/TAVHeader.h"

#include <cerrno>

#include "image/imageIO.h"
#include "runtime/Error.h"

// Converts the mip table between memory and its little-endian form, moves it to and from its place
// after the header, and transfers rows of single levels. The row calls share one path: rowsAt
// checks the request against the table in memory and yields a file position, rowBytes sizes the
// transfer, and transferResult turns the outcome into a MIP_ROWS code. The table must therefore be
// read or filled in before rows are moved.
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
    // Levels take 8 bytes each after the 12 bytes of general fields, so level 2 starts at 12 + 16
    // = 28.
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
  errno = 0;
  if (readFull(img->fd, raw, sizeof raw) != MIPTABLE_FILE_SIZE) {
    const int e = errno;
    Error("TAVgetMipTable: Error reading miptable\n");
    errorReason("TAVgetMipTable", e);
    return 1;
  }
  TAVdecodeMipTable(raw, img->mipTable);
  // The flag comes from TAVgetHeader, which has to run first.
  if (img->swapped) TAVswapMipTable(img->mipTable);
  return 0;
}

int TAVputMipTable(Image* img) {
  uint8_t raw[MIPTABLE_FILE_SIZE];
  if (seekTo(img->fd, TAV_CMAP_OFFSET)) {
    Error("TAVputMipTable: Error seek\n");
    return 1;
  }
  // A copy is swapped, so the table in memory stays usable for finding rows.
  MipTable mt = *img->mipTable;
  if (img->swapped) TAVswapMipTable(&mt);
  TAVencodeMipTable(&mt, raw);
  if (writeFull(img->fd, raw, sizeof raw) != MIPTABLE_FILE_SIZE) {
    const int e = errno;
    Error("TAVputMipTable: Error writing miptable\n");
    errorReason("TAVputMipTable", e, img->fileName);
    return 1;
  }
  return 0;
}

namespace {

// The file position of the rows, or -1 when the table has no such rows or puts them before the
// level data (a wrapped offset).
int64_t rowsAt(const Image* img, int w, int row, int nRows) {
  if (w < 0 || w >= MIP_MAX_LEVELS) return -1;
  const MipLevel& lv = img->mipTable->levels[w];
  // Subtracting nRows, already known not to be negative, avoids the overflow that row + nRows
  // could have. With 64 rows in the level and 16 asked for, row 48 is the last start accepted.
  if (lv.xRes <= 0 || row < 0 || nRows < 0 || row > lv.yRes - nRows) return -1;
  int32_t offset = mipRowOffset(lv, row);
  // Widened before adding, since an offset near the 32-bit limit plus 1156 would overflow.
  return offset < 0 ? -1 : TAV_MIPDATA_OFFSET + static_cast<int64_t>(offset);
}

size_t rowBytes(const Image* img, int w, int nRows) {
  // Relies on rowsAt having accepted the level: a negative xRes would become a huge size. 16 rows
  // of 64 pixels make 4096 bytes.
  return 4u * static_cast<size_t>(img->mipTable->levels[w].xRes) * static_cast<size_t>(nRows);
}

int transferResult(long moved, size_t bytes) {
  if (moved == static_cast<long>(bytes)) return MIP_ROWS_OK;
  // errno counts only after a negative result. ESPIPE means a descriptor that cannot be
  // positioned, such as a pipe; other errors count as short transfers.
  return moved < 0 && (errno == ESPIPE || errno == EINVAL) ? MIP_ROWS_NO_PLACE : MIP_ROWS_SHORT;
}

}  // namespace

int TAVreadMipRows(Image* img, int w, int row, int nRows, rgba8* rows) {
  int64_t at = rowsAt(img, w, row, nRows);
  if (at < 0) return MIP_ROWS_NO_PLACE;
  flushImage(img);
  size_t bytes = rowBytes(img, w, nRows);
  return transferResult(preadFull(img->fd, rows, bytes, static_cast<off_t>(at)), bytes);
}

// The place comes from the table in memory, so the level's entry must be set beforehand, while the
// table itself may reach the file later, as in freeTAVImage.
int TAVwriteMipRows(Image* img, int w, int row, int nRows, const rgba8* rows) {
  int64_t at = rowsAt(img, w, row, nRows);
  if (at < 0) return MIP_ROWS_NO_PLACE;
  size_t bytes = rowBytes(img, w, nRows);
  return transferResult(pwriteFull(img->fd, rows, bytes, static_cast<off_t>(at)), bytes);
}
