// Writing vertex list packets, and the writer side's last list written.
#include "runtime/byteOrder.h"
#include "scene/LastWritten.h"
#include "scene/PayloadIO.h"
#include "scene/VertList.h"

namespace {

// Writes vertex lists as a fixed image followed by the vertex data, in the layout getVertList
// reads. putVertListPac adds the packet tag and total size, while putVertList writes image and
// data alone. putVLPac passes the packet write as a callback to the shared lastVL, which
// initPutVL, putAllVL and freePutVL manage.
scene::LastWritten<VertList> lastVL;

// The two 32-bit values at offset 34 are written as zero: no operation gives them another.
void encodeImage(const VertList* vl, uint8_t* img) {
  for (uint32_t i = 0; i < VL_IMAGE_SIZE; ++i) img[i] = 0;
  putLE16s(img + 8, vl->type);
  putLE16s(img + 10, vl->flags);
  putLE16s(img + 12, vl->numVerts);
  putLE16s(img + 14, vl->numVars);
  putLE16s(img + 16, vl->varSize);
  // The three floats take offsets 22, 26 and 30, ending just where the zero values at 34 begin.
  for (int k = 0; k < 3; ++k) putLEf32(img + 22 + 4 * k, vl->auxFloats[k]);
}

void storeData(Stream* out, const VertList* vl) {
  int64_t size = getVertListSize(vl);
  // A list without vertices has no data, so its payload is the image alone.
  if (size <= 0) return;
  // The counterpart of the conversion in getVertList: 4-byte and 2-byte variables go out
  // little-endian, other sizes as raw bytes.
  if (vl->varSize == 4)
    scene::storeLE<uint32_t>(out, vl->data, size / 4);
  else if (vl->varSize == 2)
    scene::storeLE<uint16_t>(out, vl->data, size / 2);
  else
    storeItem(out, vl->data, static_cast<uint32_t>(size));
}

}  // namespace

int putVertList(Stream* out, VertList* vl) {
  uint8_t img[VL_IMAGE_SIZE];
  encodeImage(vl, img);
  storeItem(out, img, sizeof img);
  storeData(out, vl);
  return scene::streamResult(out);
}

int putVertListPac(Stream* out, VertList* vl, int value) {
  uint8_t img[VL_IMAGE_SIZE];
  encodeImage(vl, img);
  if (scene::putImage(out, "putVertListPac", makeTag(PAC_VERTLIST, 0, value), VL_IMAGE_SIZE + getVertListSize(vl), img,
                      sizeof img))
    return 1;
  storeData(out, vl);
  return scene::streamResult(out);
}

void initPutVL() { lastVL.reset(false); }
void putAllVL() { lastVL.reset(true); }
void freePutVL() { lastVL.release(); }

int putVLPac(Stream* out, VertList* vl, int value) {
  return lastVL.put(vl, [&] { return putVertListPac(out, vl, value); });
}
