// Writing attribute list packets, and the writer side's last list written.
#include "runtime/Error.h"
#include "runtime/byteOrder.h"
#include "scene/AttrList.h"
#include "scene/LastWritten.h"
#include "scene/PayloadIO.h"

namespace {

// Writes attribute lists as a fixed image followed by one descriptor per entry. putAttrListPac
// measures the descriptors, stores that length in the list and writes a tagged packet, while
// putAttrList writes the same layout without a tag, using the length already in descBufLen.
// putALPac passes the packet write as a callback to the shared lastAL, which initPutAL, putAllAL
// and freePutAL manage.
scene::LastWritten<AttrList> lastAL;

void encodeImage(const AttrList* al, uint8_t* img) {
  for (uint32_t i = 0; i < AL_IMAGE_SIZE; ++i) img[i] = 0;
  putLE16s(img + 8, al->type);
  putLE16s(img + 10, al->flags);
  putLE16s(img + 12, al->numAttrs);
  putLE32s(img + 18, al->descBufLen);
}

void storeDescs(Stream* out, const AttrList* al) {
  // An entry without a descriptor still writes a bare head, so the number of descriptors stays
  // equal to numAttrs.
  static const uint8_t NULL_DESC[DESC_HEAD_SIZE] = {ATTR_NULL, 0, 0, 0, DESC_HEAD_SIZE, 0, 0, 0, 0xff, 0xff};
  for (int i = 0; i < al->numAttrs; ++i) {
    const AttrDesc* d = al->entries[i].desc;
    if (d)
      storeItem(out, d, static_cast<uint32_t>(descLength(d)));
    else
      storeItem(out, NULL_DESC, sizeof NULL_DESC);
  }
}

}  // namespace

int putAttrList(Stream* out, AttrList* al) {
  uint8_t img[AL_IMAGE_SIZE];
  encodeImage(al, img);
  storeItem(out, img, sizeof img);
  storeDescs(out, al);
  return scene::streamResult(out);
}

int putAttrListPac(Stream* out, AttrList* al, int value) {
  int64_t len = lenDescBuf(al);
  // Subtracting the image size from the limit keeps image plus descriptors within 32 bits.
  if (len > INT32_MAX - static_cast<int64_t>(AL_IMAGE_SIZE)) {
    Error("putAttrListPac: descriptors too long (%ld bytes)\n", static_cast<long>(len));
    return 1;
  }
  // Must come before encodeImage, which copies descBufLen into the image.
  al->descBufLen = static_cast<int32_t>(len);
  uint8_t img[AL_IMAGE_SIZE];
  encodeImage(al, img);
  if (scene::putImage(out, "putAttrListPac", makeTag(PAC_ATTRLIST, 0, value), AL_IMAGE_SIZE + len, img, sizeof img))
    return 1;
  storeDescs(out, al);
  return scene::streamResult(out);
}

void initPutAL() { lastAL.reset(false); }
void putAllAL() { lastAL.reset(true); }
void freePutAL() { lastAL.release(); }

int putALPac(Stream* out, AttrList* al, int value) {
  return lastAL.put(al, [&] { return putAttrListPac(out, al, value); });
}
