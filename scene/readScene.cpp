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

}  // namespace

SceneReadResult readSceneFile(const char* name, PolyListHandler onPolys, void* arg) {
  initGetAL(nullptr);
  initGetVL(nullptr);
  initGetFA(nullptr);
  initGetPL(onPolys);
  initGetLL(nullptr, nullptr);
  initGetCAM(nullptr, nullptr);
  copyNoMatchPackets(0);
  PacketFilter* pf = newPacketFilter(name, nullptr, nullptr);
  if (!pf) {
    freeSceneState();
    return SCENE_NOT_OPENED;
  }
  const int failed = filterPackets(pf, READERS, arg);
  freePacketFilter(pf);
  freeSceneState();
  return failed ? SCENE_DAMAGED : SCENE_READ;
}
