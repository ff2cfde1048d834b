// Writing polygon list packets, alone and as a group with the lists they are bound to.
#include "runtime/Error.h"
#include "runtime/byteOrder.h"
#include "scene/PayloadIO.h"
#include "scene/PolyList.h"

namespace {

// The areas the record holds as zero and the slots without meaning are written as zero.
void encodeImage(const PolyList* pl, uint8_t* img, uint32_t size) {
  // Clears only the size bytes that will be written; the caller's buffer is uninitialized and has
  // room for the indexed image.
  for (uint32_t i = 0; i < size; ++i) img[i] = 0;
  putLE16s(img + 8, pl->type);
  putLE16s(img + 10, pl->flags);
  putLE16s(img + 24, pl->numPolys);
  putLE16s(img + 26, pl->auxCount);
  putLE32s(img + 48, pl->auxValue);
  // The cast is valid only for PL_INDEXED, and the field lies in the indexed image alone.
  if (pl->type == PL_INDEXED) putLE16s(img + 94, static_cast<const IndexPolys*>(pl)->numVertNums);
}

void storeArrays(Stream* out, const PolyList* pl) {
  // Polygon records go first and the vertex numbers of an indexed list after them; the byte count
  // in putPolyListPac relies on exactly these two arrays.
  scene::storeRecords(out, pl->numPolys, POLYDESC_SIZE, [pl](int64_t i, uint8_t* p) {
    const PolyDesc& d = pl->polys[i];
    putLE16s(p, d.polyNum);
    putLE16s(p + 2, d.attrIdx);
    putLE16s(p + 4, d.numVerts);
    putLE16s(p + 6, d.firstVert);
  });
  if (pl->type == PL_INDEXED) {
    const IndexPolys* ip = static_cast<const IndexPolys*>(pl);
    scene::storeLE<uint16_t>(out, ip->vertNums, ip->numVertNums);
  }
}

uint32_t imageSize(const PolyList* pl) {
  // Every type but PL_INDEXED gets the simple size, so an unknown type has to be refused earlier,
  // as putPolyListPac does.
  return pl->type == PL_INDEXED ? INDEXPOLYS_IMAGE_SIZE : SIMPLEPOLYS_IMAGE_SIZE;
}

int putPayload(Stream* out, PolyList* pl) {
  // Sized for the indexed image so one buffer serves both types; only imageSize(pl) bytes of it
  // are stored.
  uint8_t img[INDEXPOLYS_IMAGE_SIZE];
  encodeImage(pl, img, imageSize(pl));
  storeItem(out, img, imageSize(pl));
  storeArrays(out, pl);
  return scene::streamResult(out);
}

}  // namespace

int putSimplePolys(Stream* out, SimplePolys* pl) { return putPayload(out, pl); }

int putIndexPolys(Stream* out, IndexPolys* pl) { return putPayload(out, pl); }

int putPolyListPac(Stream* out, PolyList* pl, int value) {
  if (pl->type != PL_SIMPLE && pl->type != PL_INDEXED) {
    Error("putPolyListPac: unsupported PolyList type (%d)", pl->type);
    return 1;
  }
  // An indexed list of 10 polygons and 40 vertex numbers counts INDEXPOLYS_IMAGE_SIZE + 10 *
  // POLYDESC_SIZE + 80 bytes.
  int64_t numBytes = imageSize(pl) + static_cast<int64_t>(pl->numPolys) * POLYDESC_SIZE;
  if (pl->type == PL_INDEXED) numBytes += static_cast<int64_t>(static_cast<IndexPolys*>(pl)->numVertNums) * 2;
  uint8_t img[INDEXPOLYS_IMAGE_SIZE];
  encodeImage(pl, img, imageSize(pl));
  int major = pl->type == PL_SIMPLE ? PAC_SIMPLEPOLYS : PAC_INDEXPOLYS;
  // The arrays follow only when the header and image step succeeds.
  if (scene::putImage(out, "putPolyListPac", makeTag(major, 0, value), numBytes, img, imageSize(pl))) return 1;
  storeArrays(out, pl);
  return scene::streamResult(out);
}

void initPutPL() {}
void freePutPL() {}

int putPLPac(Stream* out, PolyList* pl, int value) {
  // Whichever of the three bound lists exist are written before the polygons, in this fixed order.
  if (pl->facetArray) putFAPac(out, pl->facetArray, value);
  if (pl->attrList) putALPac(out, pl->attrList, value);
  if (pl->vertList) putVLPac(out, pl->vertList, value);
  return putPolyListPac(out, pl, value);
}
