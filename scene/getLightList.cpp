// Reading light list packets, and the reader side's current light list.
#include "runtime/Error.h"
#include "runtime/byteOrder.h"
#include "scene/LightList.h"
#include "scene/PayloadIO.h"

namespace {

LightListHandler llHandler = nullptr;
LightList* currLL = nullptr;
// Set when initGetLL was given a list; packets are then still read and checked, but never replace
// it.
bool userList = false;

void setCurrent(LightList* ll) {
  LightList* old = currLL;
  // The new reference is taken before the old one is dropped, so passing the list that is already
  // current cannot free it.
  currLL = takeObj(ll);
  dropObj(old);
}

}  // namespace

LightList* getLightList(Stream* in, int32_t numBytes) {
  scene::PayloadReader rd(in, "getLightList", "light list", numBytes);
  uint8_t img[LL_IMAGE_SIZE];
  if (!rd.image(img, sizeof img)) return nullptr;
  const int16_t numLights = getLE16s(img + 20);
  if (numLights < 0) {
    newLightList(numLights, 0, 0);  // its message
    rd.damaged("numLights %d", numLights);
    return nullptr;
  }
  const int64_t lightBytes = static_cast<int64_t>(numLights) * LIGHTDESC_SIZE;
  if (!rd.size(LL_IMAGE_SIZE + lightBytes)) return nullptr;
  LightList* ll = newLightList(numLights, getLE16s(img + 8), getLE16s(img + 10));
  if (!rd.fetch(ll->lights, lightBytes)) {
    freeLightList(ll);
    return nullptr;
  }
  // The fetched bytes already lie in the lights array and are decoded in place, as six
  // little-endian 16-bit fields for each light.
  scene::decodeRecords<LIGHTDESC_SIZE>(ll->lights, numLights, [](const uint8_t* p) {
    return LightDesc{getLE16s(p), getLE16s(p + 2), getLE16(p + 4), getLE16s(p + 6), getLE16s(p + 8), getLE16s(p + 10)};
  });
  return ll;
}

void initGetLL(LightListHandler handler, LightList* user) {
  llHandler = handler;
  userList = user != nullptr;
  // Without a user list the default one becomes current, before any packet is read.
  setCurrent(user ? user : getDefaultLightList());
}

// The current list changes only after the new one is read, bound and checked, so a failing packet
// leaves the old one in place.
int getLLPac(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  scene::PayloadReader rd(in, "getLLPac", "light list", hdr->numBytes);
  LightList* ll = takeObj(getLightList(in, hdr->numBytes));
  if (!ll) return 1;
  // Uses the attribute and vertex lists current at this moment, and must precede the loop below,
  // which reads vertList.
  if (bindListsToLL(ll, getCurrAL(), getCurrVL())) {
    dropObj(ll);
    return 1;
  }
  for (int i = 0; i < ll->numLights; ++i) {
    int16_t v = ll->lights[i].vertIdx;
    // With 8 vertices, indices 0 to 7 pass and 8 is refused.
    if (v < 0 || v >= ll->vertList->numVerts) {
      rd.damaged("light %d takes vertex %d, of %d", i, v, ll->vertList->numVerts);
      dropObj(ll);
      return 1;
    }
  }
  if (userList) {
    dropObj(ll);
    return 0;
  }
  setCurrent(ll);
  // setCurrent holds its own reference, so the list outlives this drop and reaches the handler.
  dropObj(ll);
  return llHandler ? llHandler(currLL, out, hdr, arg) : 0;
}

LightList* getCurrLL() {
  if (!currLL) {
    Error("getCurrLL: No LightList!\n");
    ourExit(EXIT_NOLIGHT);
  }
  return currLL;
}

void freeGetLL() {
  LightList* old = currLL;
  currLL = nullptr;
  dropObj(old);
}

void initPutLL() {}
void freePutLL() {}
