// Reading attribute list packets, and the reader side's current list.
#include <cstring>

#include "runtime/byteOrder.h"
#include "runtime/getBytes.h"
#include "scene/AttrList.h"
#include "scene/PayloadIO.h"

namespace {

AttrListHandler alHandler = nullptr;
AttrList* currAL = nullptr;

// Walks the descriptor block: every one of numAttrs descriptors has a known type, a head, the
// fields of its type and a length inside the block, and together they fill it exactly.
bool walkBlock(scene::PayloadReader& rd, AttrList* al, uint8_t* block, int32_t len) {
  int32_t pos = 0;
  for (int k = 0; k < al->numAttrs; ++k) {
    AttrDesc* d = block + pos;
    if (len - pos < DESC_HEAD_SIZE)
      return rd.damaged("descriptor %d of %d does not fit into descBufLen %ld", k, al->numAttrs,
                        static_cast<long>(len));
    int16_t type = descType(d);
    int32_t dlen = descLength(d);
    int32_t least = minDescLength(type);
    if (least == 0) return rd.damaged("descriptor %d has the unknown type %d", k, type);
    if (dlen < least)
      return rd.damaged("descriptor %d of type %d has the length %ld, below %ld", k, type, static_cast<long>(dlen),
                        static_cast<long>(least));
    if (dlen > len - pos)
      return rd.damaged("descriptor %d of %ld bytes runs past descBufLen %ld", k, static_cast<long>(dlen),
                        static_cast<long>(len));
    // A table's name must end inside its descriptor, or printing it would read on.
    if (type == ATTR_TABLE && !memchr(d + 38, 0, static_cast<size_t>(dlen - 38)))
      return rd.damaged("table descriptor %d has a name without its NUL byte", k);
    setDescFlags(d, descFlags(d) & ~DESC_SINGLE);
    al->entries[k].desc = type == ATTR_NULL ? nullptr : d;
    pos += dlen;
  }
  if (pos != len)
    return rd.damaged("%ld bytes of descBufLen %ld follow the last descriptor", static_cast<long>(len - pos),
                      static_cast<long>(len));
  return true;
}

}  // namespace

AttrList* getAttrList(Stream* in, int32_t numBytes) {
  scene::PayloadReader rd(in, "getAttrList", "attribute list", numBytes);
  uint8_t img[AL_IMAGE_SIZE];
  if (!rd.image(img, sizeof img)) return nullptr;
  const int16_t numAttrs = getLE16s(img + 12);
  const int32_t len = getLE32s(img + 18);
  if (numAttrs < 0) {
    newAttrList(numAttrs, 0, 0);  // its message
    rd.damaged("numAttrs %d", numAttrs);
    return nullptr;
  }
  if (len < 0) {
    rd.damaged("descBufLen %ld", static_cast<long>(len));
    return nullptr;
  }
  if (numAttrs == 0 && len != 0) {
    rd.damaged("no attributes but descBufLen %ld", static_cast<long>(len));
    return nullptr;
  }
  if (!rd.size(AL_IMAGE_SIZE + static_cast<int64_t>(len)) || !rd.fits(len)) return nullptr;
  AttrList* al = newAttrList(numAttrs, getLE16s(img + 8), getLE16s(img + 10));
  if (numAttrs > 0) {
    al->descBuf = static_cast<uint8_t*>(getLBytes(static_cast<uint64_t>(len)));
    al->descBufLen = len;
    if (!rd.fetch(al->descBuf, len) || !walkBlock(rd, al, al->descBuf, len)) {
      freeAttrList(al);
      return nullptr;
    }
  }
  return al;
}

void initGetAL(AttrListHandler handler) {
  alHandler = handler;
  currAL = nullptr;
}

int getALPac(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  // The current list stays current only until the next list packet.
  AttrList* old = currAL;
  currAL = nullptr;
  dropObj(old);
  AttrList* al = getAttrList(in, hdr->numBytes);
  if (!al) return 1;
  currAL = takeObj(al);
  return alHandler ? alHandler(currAL, out, hdr, arg) : 0;
}

AttrList* getCurrAL() { return currAL; }

void freeGetAL() {
  AttrList* old = currAL;
  currAL = nullptr;
  dropObj(old);
}
