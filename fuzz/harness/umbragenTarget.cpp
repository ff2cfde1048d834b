// Scene packet files run through umbragen's own walks, as the program runs them, in the private
// directory: the input walk with its cap files, pass 1 and pass 2. Byte 0 chooses the options
// (shadows only, no default lights, a light offset, a small world, a near distance, a value, a
// match text); a second file is what an include packet of the scene may name.
//
// A run that ends must leave no cap directory behind. A run that succeeds must write a sound
// packet file of even length, whose polygon and light lists read back through the scene readers
// with every vertex index in its list and every polygon's attribute a descriptor of its list (or
// a facet entry, copied as it stands), whatever the match text left out.
#include <dirent.h>

#include <cstring>
#include <string>

#include "fuzz/harness/Targets.h"
#include "runtime/harnessHooks.h"
#include "runtime/runFiles.h"
#include "packet/packetLib.h"
#include "scene/sceneLib.h"
#include "shadow/shadowLib.h"

namespace fuzzh {

namespace {

const char* const IN = "in.pac";
const char* const INC = "inc.pac";
const char* const OUT = "out.pac";

bool capDirLeft() {
  DIR* d = opendir(".");
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) found = found || strncmp(e->d_name, "umbragen.", 9) == 0;
  closedir(d);
  return found;
}

int checkPolys(PolyList* pl, Stream*, PacketHeader*, void*) {
  ObjHolder<PolyList> held(pl);
  for (int j = 0; j < pl->numPolys; ++j) {
    // A facet entry (-2 and below) is copied as it stands: umbragen does not follow it.
    int a = pl->polys[j].attrIdx;
    if (a == -1 || a >= pl->attrList->numAttrs || (a >= 0 && !pl->attrList->entries[a].desc))
      finding("polygon %d of a written list has attribute %d of %d, or an empty one", j, a, pl->attrList->numAttrs);
  }
  return 0;
}

const PacketAction CHECK_TABLE[] = {{PAC_ATTRLIST, 0xff, getALPac},   {PAC_VERTLIST, 0xff, getVLPac},
                                    {PAC_SIMPLEPOLYS, 0xff, getPLPac}, {PAC_INDEXPOLYS, 0xff, getPLPac},
                                    {PAC_LIGHTLIST, 0xff, getLLPac},   {0, 0, nullptr}};

// The output read back through the scene readers.
void checkOutput() {
  const std::string bytes = readWhole(OUT);
  if (bytes.size() & 1) finding("the output ends at the odd length %zu", bytes.size());
  initGetAL(nullptr);
  initGetVL(nullptr);
  initGetPL(checkPolys);
  initGetLL(nullptr, nullptr);
  copyNoMatchPackets(0);
  PacketFilter* pf = newPacketFilter(OUT, nullptr, nullptr);
  if (!pf) finding("the output cannot be opened");
  pf->flags &= static_cast<uint16_t>(~PF_FOLLOW_INCLUDES);
  int r = filterPackets(pf, CHECK_TABLE, nullptr);
  freePacketFilter(pf);
  if (r) finding("the output of a run that succeeded does not read back");
  cleanUmbragen();
}

}  // namespace

void cleanUmbragen() {
  freeSceneState();
  freeEdgeList();
  // What the end of a failed run does, which the harness's exit never reaches: the run's files
  // go, the cap directory among them.
  removeRunFiles();
  forgetCapFiles();
  copyNoMatchPackets(1);
  if (capDirLeft()) finding("a run that ended left its cap directory");
}

void fuzzUmbragen(const uint8_t* data, size_t size) {
  for (const char* n : {IN, INC, OUT}) dropFile(n);
  const int first = putPacketFiles(data, size, IN, INC);
  if (first < 0) return;
  const uint8_t ctl = static_cast<uint8_t>(first);

  static const int16_t OFFSETS[] = {0, 3, -1, 32767};
  initShadowRun();
  shd.passBoth = (ctl & 0x01) ? 0 : 1;
  shd.noDefaultLights = (ctl & 0x02) ? 1 : 0;
  shd.lightOffset = OFFSETS[ctl >> 2 & 3];
  if (ctl & 0x10) shd.worldSize = 50.0f;
  shd.umbragenistValue = (ctl & 0x40) ? 9 : 0;
  Camera* over = newCamera();
  if (ctl & 0x20) {
    over->near = 100.0f;
    over->flags |= CAM_GIVE_NEAR;
  }
  const char* match = (ctl & 0x80) ? "M=8/248" : nullptr;
  runUmbragen(IN, OUT, match, over);
  if (capDirLeft()) finding("a run that succeeded left its cap directory");
  checkOutput();
}

}  // namespace fuzzh
