// The shadow generator's driver: the scene model set up, the three walks, the output finished,
// everything released.
#include "shadow/shadow.h"

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/sceneLib.h"
#include "shadow/capFiles.h"
#include "shadow/shdRun.h"
#include "shadow/shdinput.h"
#include "shadow/shdwalks.h"

namespace {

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

void runUmbragen(const char* in, const char* out, const char* match, Camera* override) {
  setUpScene(override);
  PacketFilter* pf = newPacketFilter(in, out, match);
  if (!pf) ourExit(EXIT_FILTER);
  processInputPackets(pf, override);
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
