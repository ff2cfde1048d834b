// Bump counts: the record and its packet.
#include "scene/BumpCnt.h"

#include <cstring>

#include "scene/PayloadIO.h"

namespace {

// Creates, reads and writes a record whose 4 data bytes pass through untouched. In the packet they
// follow 8 bytes of object slots, which reading skips and writing leaves zero.
void freeBumpCntMth(Object* obj) { freeBumpCnt(static_cast<BumpCnt*>(obj)); }

}  // namespace

BumpCnt* newBumpCnt() {
  BumpCnt* bc = static_cast<BumpCnt*>(newObject(sizeof(BumpCnt)));
  bc->freeMth = freeBumpCntMth;
  return bc;
}

void freeBumpCnt(BumpCnt* bc) { freeObject(bc); }

BumpCnt* getBumpCntPac(Stream* in, int32_t numBytes) {
  scene::PayloadReader rd(in, "getBumpCntPac", "bump count", numBytes);
  uint8_t img[BUMPCNT_SIZE];
  // Both checks come before the allocation, so a failed read has no record to release.
  if (!rd.image(img, sizeof img) || !rd.size(BUMPCNT_SIZE)) return nullptr;
  BumpCnt* bc = newBumpCnt();
  memcpy(bc->data, img + 8, sizeof bc->data);
  return bc;
}

int putBumpCntPac(Stream* out, BumpCnt* bc, int minor, int value) {
  uint8_t img[BUMPCNT_SIZE] = {};
  memcpy(img + 8, bc->data, sizeof bc->data);
  return scene::putImage(out, "putBumpCntPac", makeTag(PAC_BUMPCNT, minor, value), BUMPCNT_SIZE, img, sizeof img);
}
