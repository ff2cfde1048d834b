// The driver's two passes over the cap files: pass 1 (the cap lists as shadow lists) and pass 2
// (near-plane and side polygons), with their action tables and callbacks.
#include "shadow/shdwalks.h"

#include "runtime/Error.h"
#include "scene/sceneLib.h"
#include "shadow/capFiles.h"
#include "shadow/shdBumpCnts.h"
#include "shadow/shdRun.h"
#include "shadow/shdclppl.h"
#include "shadow/shddirpl.h"
#include "shadow/shdvolpl.h"

namespace {

constexpr uint32_t MAJOR = TAG_MAJOR_MASK;  // the tables compare the major type only

const PacketAction pass1Actions[] = {
    {PAC_ATTRLIST, MAJOR, getALPac},   {PAC_VERTLIST, MAJOR, getVLPac}, {PAC_SIMPLEPOLYS, MAJOR, getPLPac},
    {PAC_INDEXPOLYS, MAJOR, getPLPac}, {PAC_BUMPCNT, MAJOR, pass1BumpCnts}, {0, 0, skipPacket},
    {0, 0, nullptr},
};

const PacketAction pass2Actions[] = {
    {PAC_ATTRLIST, MAJOR, getALPac},   {PAC_VERTLIST, MAJOR, getVLPac}, {PAC_SIMPLEPOLYS, MAJOR, getPLPac},
    {PAC_INDEXPOLYS, MAJOR, getPLPac}, {0, 0, skipPacket},              {0, 0, nullptr},
};

}  // namespace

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
