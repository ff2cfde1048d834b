// Reading polygon list packets: the two payloads, binding and the checks of vertex indices.
#include "runtime/Error.h"
#include "runtime/byteOrder.h"
#include "scene/PayloadIO.h"
#include "scene/PolyList.h"

namespace {

PolyListHandler plHandler = nullptr;

// The polygons come straight into their array and are decoded there.
void decodePolys(PolyDesc* polys, int n) {
  scene::decodeRecords<POLYDESC_SIZE>(polys, n, [](const uint8_t* p) {
    return PolyDesc{getLE16s(p), getLE16s(p + 2), getLE16s(p + 4), getLE16s(p + 6)};
  });
}

// The image fields both forms share.
void decodeCommon(PolyList* pl, const uint8_t* img) { pl->auxValue = getLE32s(img + 48); }

bool badCount(scene::PayloadReader& rd, const char* what, int n) { return rd.damaged("%s %d", what, n); }

// Every polygon's run of vertices (simple) or of vertex numbers (indexed) lies inside its list,
// and every vertex number names a vertex of the vertex list.
bool checkIndices(scene::PayloadReader& rd, const PolyList* pl) {
  const int nv = pl->vertList->numVerts;
  const int limit = pl->type == PL_SIMPLE ? nv : static_cast<const IndexPolys*>(pl)->numVertNums;
  const char* what = pl->type == PL_SIMPLE ? "vertices" : "vertex numbers";
  for (int i = 0; i < pl->numPolys; ++i) {
    const PolyDesc& d = pl->polys[i];
    if (d.numVerts < 0 || d.firstVert < 0 || d.firstVert + d.numVerts > limit)
      return rd.damaged("polygon %d takes %d %s from %d, of %d", i, d.numVerts, what, d.firstVert, limit);
  }
  if (pl->type == PL_INDEXED) {
    const IndexPolys* ip = static_cast<const IndexPolys*>(pl);
    for (int k = 0; k < ip->numVertNums; ++k)
      if (ip->vertNums[k] < 0 || ip->vertNums[k] >= nv)
        return rd.damaged("vertex number %d is %d, of %d vertices", k, ip->vertNums[k], nv);
  }
  return true;
}

}  // namespace

SimplePolys* getSimplePolys(Stream* in, int32_t numBytes) {
  scene::PayloadReader rd(in, "getSimplePolys", "simple polygon list", numBytes);
  uint8_t img[SIMPLEPOLYS_IMAGE_SIZE];
  if (!rd.image(img, sizeof img)) return nullptr;
  const int16_t numPolys = getLE16s(img + 24);
  if (numPolys < 0) {
    newSimplePolys(numPolys, 0, 0);  // its message
    badCount(rd, "numPolys", numPolys);
    return nullptr;
  }
  const int64_t polyBytes = static_cast<int64_t>(numPolys) * POLYDESC_SIZE;
  if (!rd.size(SIMPLEPOLYS_IMAGE_SIZE + polyBytes)) return nullptr;
  SimplePolys* pl = newSimplePolys(numPolys, getLE16s(img + 26), getLE16s(img + 10));
  decodeCommon(pl, img);
  if (!rd.fetch(pl->polys, polyBytes)) {
    freeSimplePolys(pl);
    return nullptr;
  }
  decodePolys(pl->polys, numPolys);
  return pl;
}

IndexPolys* getIndexPolys(Stream* in, int32_t numBytes) {
  scene::PayloadReader rd(in, "getIndexPolys", "indexed polygon list", numBytes);
  uint8_t img[INDEXPOLYS_IMAGE_SIZE];
  if (!rd.image(img, sizeof img)) return nullptr;
  const int16_t numPolys = getLE16s(img + 24), numVertNums = getLE16s(img + 94);
  if (numPolys < 0 || numVertNums < 0) {
    newIndexPolys(numPolys, numVertNums, 0, 0);  // its message
    badCount(rd, numPolys < 0 ? "numPolys" : "numVertNums", numPolys < 0 ? numPolys : numVertNums);
    return nullptr;
  }
  const int64_t polyBytes = static_cast<int64_t>(numPolys) * POLYDESC_SIZE;
  const int64_t numBytesOwn = INDEXPOLYS_IMAGE_SIZE + polyBytes + static_cast<int64_t>(numVertNums) * 2;
  if (!rd.size(numBytesOwn)) return nullptr;
  IndexPolys* pl = newIndexPolys(numPolys, numVertNums, getLE16s(img + 26), getLE16s(img + 10));
  decodeCommon(pl, img);
  if (!rd.fetch(pl->polys, polyBytes) || !rd.fetch(pl->vertNums, static_cast<int64_t>(numVertNums) * 2)) {
    freeIndexPolys(pl);
    return nullptr;
  }
  decodePolys(pl->polys, numPolys);
  scene::hostOrder<uint16_t>(pl->vertNums, numVertNums);
  return pl;
}

void initGetPL(PolyListHandler handler) { plHandler = handler; }

int getPLPac(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  scene::PayloadReader rd(in, "getPLPac", "polygon list", hdr->numBytes);
  PolyList* pl;
  if (hdr->tag.major == PAC_SIMPLEPOLYS) {
    pl = getSimplePolys(in, hdr->numBytes);
  } else if (hdr->tag.major == PAC_INDEXPOLYS) {
    pl = getIndexPolys(in, hdr->numBytes);
  } else {
    Error("getPLPac: WARNING bad major type (%d)\n", hdr->tag.major);
    return skipStream(in, hdr->numBytes) ? 1 : 0;
  }
  if (!pl) return 1;
  if (bindListsToPL(pl, getCurrAL(), getCurrVL(), getCurrFA()) || !checkIndices(rd, pl)) {
    dropObj(takeObj(pl));
    return 1;
  }
  // The facet array belongs to this polygon list only.
  clearCurrFA();
  // The handler takes its own reference; without one the list is let go at once.
  if (!plHandler) {
    dropObj(takeObj(pl));
    return 0;
  }
  return plHandler(pl, out, hdr, arg);
}

void freeGetPL() {}
