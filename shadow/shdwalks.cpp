// The driver's three walks: the input walk (the scene copied, the cap files filled), pass 1
// (the cap lists as shadow lists) and pass 2 (near-plane and side polygons), with their action
// tables and the set-up and release of the scene model around them.
#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/sceneLib.h"
#include "shadow/capFiles.h"
#include "shadow/shadow.h"
#include "shadow/shdRun.h"

namespace {

constexpr uint32_t MAJOR = TAG_MAJOR_MASK;  // the tables compare the major type only

const PacketAction copyActions[] = {
    {PAC_ATTRLIST, MAJOR, getALPac},     {PAC_VERTLIST, MAJOR, getVLPac},  {PAC_SIMPLEPOLYS, MAJOR, getPLPac},
    {PAC_INDEXPOLYS, MAJOR, getPLPac},   {PAC_LIGHTLIST, MAJOR, getLLPac}, {PAC_CAMERA, MAJOR, getCAMPac},
    {PAC_BUMPCNT, MAJOR, inputBumpCnts}, {0, 0, nullptr},
};

const PacketAction noCopyActions[] = {
    {PAC_ATTRLIST, MAJOR, getALPac},   {PAC_VERTLIST, MAJOR, getVLPac},     {PAC_SIMPLEPOLYS, MAJOR, getPLPac},
    {PAC_INDEXPOLYS, MAJOR, getPLPac}, {PAC_LIGHTLIST, MAJOR, getLLPac},    {PAC_BUMPCNT, MAJOR, inputBumpCnts},
    {PAC_CAMERA, MAJOR, getCAMPac},    {0, 0, skipPacket},                 {0, 0, nullptr},
};

const PacketAction pass1Actions[] = {
    {PAC_ATTRLIST, MAJOR, getALPac},   {PAC_VERTLIST, MAJOR, getVLPac}, {PAC_SIMPLEPOLYS, MAJOR, getPLPac},
    {PAC_INDEXPOLYS, MAJOR, getPLPac}, {PAC_BUMPCNT, MAJOR, pass1BumpCnts}, {0, 0, skipPacket},
    {0, 0, nullptr},
};

const PacketAction pass2Actions[] = {
    {PAC_ATTRLIST, MAJOR, getALPac},   {PAC_VERTLIST, MAJOR, getVLPac}, {PAC_SIMPLEPOLYS, MAJOR, getPLPac},
    {PAC_INDEXPOLYS, MAJOR, getPLPac}, {0, 0, skipPacket},              {0, 0, nullptr},
};

// The scene model as the shadow generator uses it. Attribute and vertex lists are written again
// in front of every list that uses them, since the program writes to several files (the output
// and each cap file).
void setUpScene(Camera* override) {
  initAttrTypes();
  addSceneAttrTypes();
  initGetAL(nullptr);
  initGetVL(nullptr);
  copyNoMatchPackets(shd.passBoth ? 1 : 0);
  initGetLL(lightPackets, nullptr);
  initPutAL();
  putAllAL();
  initPutVL();
  putAllVL();
  initPutPL();
  initPutLL();
  initGetCAM(handleCameraPackets, override);
}

// The output's last bytes are written while a failure can still end the run with its code:
// freeing the filter would drop them silently.
void finishOutput(PacketFilter* pf) {
  Stream* out = pf->dstStream;
  if (out && (alignDstStream(out) || flushStream(out))) {
    Error("umbragen: Error writing the output file\n");
    ourExit(EXIT_WRITE);
  }
}

}  // namespace

int lightPackets(LightList* ll, Stream* out, PacketHeader* hdr, void* arg) {
  shd.userLights = 1;
  return shd.passBoth ? putLLAct(ll, out, hdr, arg) : 0;
}

int handleCameraPackets(Camera* cam, Stream* out, PacketHeader* hdr, void* arg) {
  // A failed write leaves the stream failed, so the next write stops the walk.
  if (shd.passBoth) putCAMPac(cam, out, hdr, arg);
  return 0;
}

int pass1(PolyList* cap, Stream* out, PacketHeader*, void*) {
  takeObj(cap);
  PolyList* s = shddirpl(cap);
  int bad = putPLPac(out, s, shd.umbragenistValue);
  if (bad) Error("umbragen pass1: Error in PL packet write\n");
  dropObj(s);
  dropObj(cap);
  return bad;
}

int pass2(PolyList* cap, Stream* out, PacketHeader* hdr, void*) {
  takeObj(cap);
  int bad = 0;
  if (shdclppl(cap, out, hdr)) {
    Error("umbragen pass2: Error in shdclppl\n");
    bad = 1;
  } else if (shdvolpl(cap, out, hdr)) {
    Error("umbragen pass2: Error in shdvolpl\n");
    bad = 1;
  }
  dropObj(cap);
  return bad;
}

void processInputPackets(PacketFilter* pf) {
  shd.initCaps = 1;
  initGetPL(shdcappl);
  shd.actions = shd.passBoth ? copyActions : noCopyActions;
  if (filterPackets(pf, shd.actions, nullptr)) ourExit(EXIT_PASS);
  freeGetPL();
}

void processCapFiles(PacketFilter* pf, int pass) {
  if (pass == 1) {
    shd.actions = pass1Actions;
    initGetPL(pass1);
  } else if (pass == 2) {
    shd.actions = pass2Actions;
    initGetPL(pass2);
  } else {
    Error("processCapFiles: Illegal pass (%d)\n", pass);
    ourExit(EXIT_BADPASS);
  }
  for (int i = 0; i < shd.lightKnt; ++i) {
    // Every walk runs until its include stack is empty: the cap file is its only input.
    pf->srcStream = takeObj(openCapRead(i));
    if (filterPackets(pf, shd.actions, nullptr)) ourExit(EXIT_PASS);
  }
  freeGetPL();
}

void runUmbragen(const char* in, const char* out, const char* match, Camera* override) {
  setUpScene(override);
  PacketFilter* pf = newPacketFilter(in, out, match);
  if (!pf) ourExit(EXIT_FILTER);
  processInputPackets(pf);
  // The match text limits the input walk only.
  initMatch(pf, nullptr);
  processCapFiles(pf, 1);
  processCapFiles(pf, 2);
  finishOutput(pf);
  freeSceneState();
  freePacketFilter(pf);
  if (shd.lightKnt > 0) freeBytes(shd.lits);
  shd.lits = nullptr;
  removeCapFiles();
}
