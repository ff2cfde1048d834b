// Reading vertex list packets, and the reader side's current list.
#include "runtime/byteOrder.h"
#include "runtime/getBytes.h"
#include "scene/PayloadIO.h"
#include "scene/VertList.h"

namespace {

// Decodes vertex list packets into new VertList objects and keeps the newest as the reader side's
// current list. getVLPac takes the list getVertList builds from the stream, makes it current,
// drops the previous one and then calls the handler set by initGetVL. The current list is held
// through takeObj and dropObj, so a pointer from getCurrVL can lose its hold at the next packet or
// at freeGetVL.
VertListHandler vlHandler = nullptr;
VertList* currVL = nullptr;

}  // namespace

VertList* getVertList(Stream* in, int32_t numBytes) {
  scene::PayloadReader rd(in, "getVertList", "vertex list", numBytes);
  uint8_t img[VL_IMAGE_SIZE];
  if (!rd.image(img, sizeof img)) return nullptr;
  const int16_t type = getLE16s(img + 8), flags = getLE16s(img + 10);
  const int16_t numVerts = getLE16s(img + 12), numVars = getLE16s(img + 14), varSize = getLE16s(img + 16);
  if (numVerts < 0 || numVars < 1 || varSize < 1) {
    newVertList(numVerts, numVars, varSize, type, flags);  // its message
    rd.damaged("numVerts %d, numVars %d, varSize %d", numVerts, numVars, varSize);
    return nullptr;
  }
  // Three 16-bit counts can multiply past 32 bits, hence the 64-bit product; 100 vertices of 6
  // variables of 4 bytes give 2400.
  const int64_t size = static_cast<int64_t>(numVerts) * numVars * varSize;
  // The size is checked before the data is made: a damaged count must not allocate.
  if (!rd.size(VL_IMAGE_SIZE + size) || !rd.fits(size)) return nullptr;
  VertList* vl = newVertList(0, numVars, varSize, type, flags);
  vl->numVerts = numVerts;
  for (int k = 0; k < 3; ++k) vl->auxFloats[k] = getLEf32(img + 22 + 4 * k);
  if (size > 0) {
    vl->data = getLBytes(static_cast<uint64_t>(size));
    if (!rd.fetch(vl->data, size)) {
      freeVertList(vl);
      return nullptr;
    }
    // Only 4-byte and 2-byte variables are reordered, in place; other sizes stay as the bytes
    // read.
    if (varSize == 4)
      scene::hostOrder<uint32_t>(vl->data, size / 4);
    else if (varSize == 2)
      scene::hostOrder<uint16_t>(vl->data, size / 2);
  }
  return vl;
}

void initGetVL(VertListHandler handler) {
  vlHandler = handler;
  // Clears the pointer without dropping it, so a list still held has to go through freeGetVL
  // first.
  currVL = nullptr;
}

int getVLPac(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  VertList* vl = getVertList(in, hdr->numBytes);
  if (!vl) return 1;
  VertList* old = currVL;
  currVL = takeObj(vl);
  dropObj(old);
  return vlHandler ? vlHandler(currVL, out, hdr, arg) : 0;
}

VertList* getCurrVL() { return currVL; }

void freeGetVL() {
  VertList* old = currVL;
  currVL = nullptr;
  dropObj(old);
}
