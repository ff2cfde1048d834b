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

// Names of include packets that could leave the private directory are made harmless.
void confineIncludeNames(std::string& file) {
  size_t at = 0;
  while (file.size() >= at + 8) {
    const unsigned char* h = reinterpret_cast<const unsigned char*>(file.data() + at);
    int32_t n = static_cast<int32_t>(uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24);
    if (n < 0) return;
    size_t len = static_cast<size_t>(n) < file.size() - at - 8 ? static_cast<size_t>(n) : file.size() - at - 8;
    if (h[0] == PAC_INCLUDE && len > 0) {
      std::string name(file.data() + at + 8, strnlen(file.data() + at + 8, len));
      name.push_back(0);
      confineName(name.data(), name.size());
      memcpy(file.data() + at + 8, name.data(), name.size() - 1);
    }
    at += 8 + static_cast<size_t>(n);
    if (at & 1) ++at;
  }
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
  if (size < 1) return;
  const uint8_t ctl = data[0];
  auto parts = splitInput(data + 1, size - 1, FILE_SEP, 2);
  std::string scene(parts[0]);
  confineIncludeNames(scene);
  putFile(IN, scene);
  if (parts.size() > 1) {
    std::string inc(parts[1]);
    confineIncludeNames(inc);
    putFile(INC, inc);
  }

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
