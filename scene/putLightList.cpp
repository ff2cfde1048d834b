// Writing light list packets, alone and with their lists, and the ready-made light handlers.
#include "runtime/byteOrder.h"
#include "scene/LightList.h"
#include "scene/PayloadIO.h"

namespace {

// Writes light lists as a zero-filled image followed by one fixed-size record per light, all
// little-endian. putLLPac sends the bound attribute and vertex lists first, then the light list
// packet. The two handlers call it with the minor and value of the packet they were given, and
// putCurrLL does the same for the reader's current list.
void encodeImage(const LightList* ll, uint8_t* img) {
  for (uint32_t i = 0; i < LL_IMAGE_SIZE; ++i) img[i] = 0;
  putLE16s(img + 8, ll->type);
  putLE16s(img + 10, ll->flags);
  putLE16s(img + 20, ll->numLights);
}

void storeLights(Stream* out, const LightList* ll) {
  scene::storeRecords(out, ll->numLights, LIGHTDESC_SIZE, [ll](int64_t i, uint8_t* p) {
    const LightDesc& d = ll->lights[i];
    putLE16s(p, d.spareA);
    putLE16s(p + 2, d.spareB);
    putLE16(p + 4, d.flags);
    putLE16s(p + 6, d.attrIdx);
    putLE16s(p + 8, d.spareC);
    putLE16s(p + 10, d.vertIdx);
  });
}

}  // namespace

int putLightList(Stream* out, LightList* ll) {
  uint8_t img[LL_IMAGE_SIZE];
  encodeImage(ll, img);
  storeItem(out, img, sizeof img);
  storeLights(out, ll);
  return scene::streamResult(out);
}

int putLightListPac(Stream* out, LightList* ll, int minor, int value) {
  // The byte count must match what putLightList writes next: 3 lights give LL_IMAGE_SIZE + 3 *
  // LIGHTDESC_SIZE.
  PacketHeader hdr{makeTag(PAC_LIGHTLIST, minor, value),
                   static_cast<int32_t>(LL_IMAGE_SIZE + static_cast<int64_t>(ll->numLights) * LIGHTDESC_SIZE)};
  if (putPacketHeader(out, &hdr)) return 1;
  return putLightList(out, ll);
}

int putLLPac(Stream* out, LightList* ll, int minor, int value) {
  // Bound lists precede the light list in the stream; a null one is skipped.
  if (ll->attrList) putALPac(out, ll->attrList, value);
  if (ll->vertList) putVLPac(out, ll->vertList, value);
  return putLightListPac(out, ll, minor, value);
}

int putLLAct(LightList* ll, Stream* out, PacketHeader* hdr, void*) {
  // Without an output stream there is nothing to do, and that counts as success.
  return out ? putLLPac(out, ll, hdr->tag.minor, hdr->tag.value) : 0;
}

int putCompLLAct(LightList* ll, Stream* out, PacketHeader* hdr, void*) {
  if (!out) return 0;
  // Compression comes before the first write, so when it fails this call has put nothing in the
  // stream.
  if (compressLLAL(ll, 1)) return 1;
  return putLLPac(out, ll, hdr->tag.minor, hdr->tag.value);
}

int putCurrLL(Stream* out, int minor, int value, int compress) {
  LightList* ll = getCurrLL();
  if (compress && compressLLAL(ll, 1)) return 1;
  return putLLPac(out, ll, minor, value);
}
