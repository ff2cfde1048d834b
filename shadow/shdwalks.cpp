// The driver's three walks: the input walk (the scene copied, the cap files filled), pass 1
// (the cap lists as shadow lists) and pass 2 (near-plane and side polygons), with their action
// tables and the handlers and callbacks of their own.
#include "shadow/shdwalks.h"

#include "runtime/Error.h"
#include "scene/sceneLib.h"
#include "shadow/capFiles.h"
#include "shadow/shdBumpCnts.h"
#include "shadow/shdRun.h"
#include "shadow/shdcappl.h"
#include "shadow/shdclppl.h"
#include "shadow/shddirpl.h"
#include "shadow/shdvolpl.h"

namespace {

constexpr uint32_t MAJOR = 0xFF;  // the tables compare the major type only

const PacketAction copyActions[] = {
    {PAC_ATTRLIST, MAJOR, getALPac},     {PAC_VERTLIST, MAJOR, getVLPac},  {PAC_SIMPLEPOLYS, MAJOR, getPLPac},
    {PAC_INDEXPOLYS, MAJOR, getPLPac},   {PAC_LIGHTLIST, MAJOR, getLLPac}, {PAC_CAMERA, MAJOR, getCAMPac},
    {PAC_BUMPCNT, MAJOR, inputBumpCnts}, {0, 0, nullptr},
};

const PacketAction noCopyActions[] = {
    {PAC_ATTRLIST, MAJOR, getALPac},   {PAC_VERTLIST, MAJOR, getVLPac},     {PAC_SIMPLEPOLYS, MAJOR, getPLPac},
    {PAC_INDEXPOLYS, MAJOR, getPLPac}, {PAC_LIGHTLIST, MAJOR, getLLPac},    {PAC_BUMPCNT, MAJOR, inputBumpCnts},
    {PAC_CAMERA, MAJOR, getCAMPac},    {0, 0, killPacket},                 {0, 0, nullptr},
};

const PacketAction pass1Actions[] = {
    {PAC_ATTRLIST, MAJOR, getALPac},   {PAC_VERTLIST, MAJOR, getVLPac}, {PAC_SIMPLEPOLYS, MAJOR, getPLPac},
    {PAC_INDEXPOLYS, MAJOR, getPLPac}, {PAC_BUMPCNT, MAJOR, pass1BumpCnts}, {0, 0, killPacket},
    {0, 0, nullptr},
};

const PacketAction pass2Actions[] = {
    {PAC_ATTRLIST, MAJOR, getALPac},   {PAC_VERTLIST, MAJOR, getVLPac}, {PAC_SIMPLEPOLYS, MAJOR, getPLPac},
    {PAC_INDEXPOLYS, MAJOR, getPLPac}, {0, 0, killPacket},              {0, 0, nullptr},
};

}  // namespace

int killPacket(Stream* in, Stream*, PacketHeader* hdr, void*) { return skipStream(in, hdr->numBytes) ? 1 : 0; }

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
  if (filterPackets(pf, shd.actions, nullptr)) ourExit(walkFailureCode(pf));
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
    if (filterPackets(pf, shd.actions, nullptr)) ourExit(walkFailureCode(pf));
  }
  freeGetPL();
}
