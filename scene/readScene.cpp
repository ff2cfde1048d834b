// A whole scene file through the scene readers.
#include "scene/readScene.h"

#include "packet/PacketFilter.h"
#include "scene/sceneLib.h"

namespace {

constexpr uint32_t MAJOR = TAG_MAJOR_MASK;
const PacketAction READERS[] = {
    {PAC_ATTRLIST, MAJOR, getALPac},
    {PAC_VERTLIST, MAJOR, getVLPac},
    {PAC_SIMPLEPOLYS, MAJOR, getPLPac},
    {PAC_INDEXPOLYS, MAJOR, getPLPac},
    {PAC_LIGHTLIST, MAJOR, getLLPac},
    {PAC_CAMERA, MAJOR, getCAMPac},
    {PAC_HOMARRAY | HA_FACETS << 8, TAG_TYPE_MASK, getFAPac},
    {0, 0, skipPacket},
    {0, 0, nullptr},
};

// The walk's argument: the program's handler and its argument, and whether an attribute was
// found that cannot be.
struct Walk {
  PolyListHandler onPolys;
  void* arg;
  bool unresolved;
};

int checkedPolys(PolyList* pl, Stream* out, PacketHeader* hdr, void* arg) {
  Walk& w = *static_cast<Walk*>(arg);
  if (!polyAttrsResolve(pl)) {
    w.unresolved = true;
    dropObj(takeObj(pl));
    return 1;
  }
  return w.onPolys(pl, out, hdr, w.arg);
}

// Every light list, the ones the program does not use too.
int checkedLights(LightList* ll, Stream*, PacketHeader*, void* arg) {
  if (lightAttrsResolve(ll)) return 0;
  static_cast<Walk*>(arg)->unresolved = true;
  return 1;
}

}  // namespace

SceneReadResult readSceneFile(const char* name, PolyListHandler onPolys, void* arg) {
  initGetAL(nullptr);
  initGetVL(nullptr);
  initGetFA(nullptr);
  initGetPL(checkedPolys);
  initGetLL(checkedLights, nullptr);
  initGetCAM(nullptr, nullptr);
  copyNoMatchPackets(0);
  PacketFilter* pf = newPacketFilter(name, nullptr, nullptr);
  if (!pf) {
    freeSceneState();
    return SCENE_NOT_OPENED;
  }
  Walk walk{onPolys, arg, false};
  const int failed = filterPackets(pf, READERS, &walk);
  freePacketFilter(pf);
  freeSceneState();
  if (walk.unresolved) return SCENE_UNRESOLVED;
  return failed ? SCENE_DAMAGED : SCENE_READ;
}
