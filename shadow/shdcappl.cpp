// The input walk's polygon-list callback: the list copied to the output, its shadow attributes
// coded, and its cap polygons appended to every light's cap file.
#include "shadow/shdcappl.h"

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/LastWritten.h"
#include "scene/ShaderDesc.h"
#include "scene/listCount.h"
#include "shadow/capFiles.h"
#include "shadow/chckCap.h"
#include "shadow/mkcapplys.h"
#include "shadow/shdRun.h"
#include "shadow/shdVerts.h"
#include "shadow/shdwLits.h"

namespace {

constexpr int16_t CODE_UNUSED = 1;

AttrDesc* shadowShader(const uint8_t color[4]) {
  AttrDesc* d = getDefaultSD(SHADER_SHADOW);
  setSdColor(d, color);
  return d;
}

// The attribute codes index by attribute: every polygon needs a plain index of its list.
bool plainAttributes(const PolyList* pl) {
  const int n = pl->attrList->numAttrs;
  for (int j = 0; j < pl->numPolys; ++j) {
    int16_t a = pl->polys[j].attrIdx;
    if (a < 0 || a >= n) {
      Error("shdcappl: polygon %d has attribute index %d, not one of the %d attributes of its list\n", j, a, n);
      return false;
    }
  }
  return true;
}

// The room the cap lists need: every vertex (or vertex number) of every polygon that can be a
// cap polygon, as far as one list holds.
int32_t capRoom(const CapBuild& b) {
  int64_t total = 0;
  for (int j = 0; j < b.in->numPolys; ++j)
    if (b.geom[j].kind != CAP_DEGENERATE) total += b.in->polys[j].numVerts;
  return total < LIST_COUNT_MAX ? static_cast<int32_t>(total) : LIST_COUNT_MAX;
}

// The cap list of one input list, of the same kind, with its own float vertex list.
void makeCapList(CapBuild* b) {
  PolyList* in = b->in;
  const int32_t room = capRoom(*b);
  if (in->type == PL_SIMPLE) {
    b->vertRoom = room;
    b->numRoom = 0;
    b->cap = newSimplePolys(in->numPolys, in->auxCount, in->flags);
  } else {
    b->vertRoom = in->vertList->numVerts;
    b->numRoom = room;
    b->cap = newIndexPolys(in->numPolys, room, in->auxCount, in->flags);
    b->map = static_cast<int32_t*>(getBytes(sizeof(int32_t) * (static_cast<size_t>(b->vertRoom) + 1)));
  }
  takeObj(b->cap);
  b->capVerts = takeObj(newVertList(b->vertRoom, VERT_VARS, 4, VL_FLOAT, 0));
  scene::rebind(b->cap->vertList, b->capVerts);
}

void freeCapBuild(CapBuild* b) {
  dropObj(b->capVerts);
  dropObj(b->cap);
  if (b->map) freeBytes(b->map);
  if (b->geom) freeBytes(b->geom);
}

// The shadow attribute list of light i: a copy with the light's number in every shadow shader.
AttrList* lightAttrs(AttrList* shadowAL, int i) {
  AttrList* al = dupAttrList(shadowAL);
  for (int k = 0; k < al->numAttrs; ++k)
    setSdSp(getDescByIndex(al, nullptr, k), static_cast<int16_t>(i + shd.lightOffset));
  return al;
}

}  // namespace

AttrList* codeAttrs(PolyList* pl, int16_t* codes) {
  AttrList* al = pl->attrList;
  bool grey = false;
  int shadows = 0;
  for (int i = 0; i < al->numAttrs; ++i) codes[i] = CODE_UNUSED;
  for (int j = 0; j < pl->numPolys; ++j) {
    int a = pl->polys[j].attrIdx;
    if (codes[a] == 0) continue;
    codes[a] = 0;
    const AttrDesc* d = getDescByIndex(al, nullptr, a);
    if (descType(d) != ATTR_SHADER) continue;
    uint8_t color[4];
    getShaderDescColor(d, color);
    if (color[3] == 255) grey = true;
    else ++shadows;
  }

  AttrList* shadowAL = newAttrList(grey ? shadows + 1 : shadows, 0, 0);
  int next = 0;
  if (grey) {
    static const uint8_t GREY[4] = {128, 128, 128, 255};
    shadowAL->entries[next++].desc = shadowShader(GREY);
  }
  for (int i = 0; i < al->numAttrs; ++i) {
    // Every entry must be there, used or not.
    const AttrDesc* d = getDescByIndex(al, nullptr, i);
    if (codes[i] != 0 || descType(d) != ATTR_SHADER) continue;
    uint8_t color[4];
    getShaderDescColor(d, color);
    if (color[3] == 255) continue;
    shadowAL->entries[next].desc = shadowShader(color);
    codes[i] = static_cast<int16_t>(next++);
  }
  shadowAL->numAttrs = static_cast<int16_t>(next);
  return shadowAL;
}

int shdcappl(PolyList* pl, Stream* out, PacketHeader* hdr, void*) {
  takeObj(pl);
  CapBuild b{};
  b.in = pl;
  VertList* fv = nullptr;
  // Refused before anything of the list is written.
  if (!plainAttributes(pl) || !(fv = floatVertList(pl->vertList, "shdcappl"))) {
    dropObj(pl);
    return 1;
  }
  if (shd.passBoth && putPLPac(out, pl, hdr->tag.value)) {
    Error("umbragen: Error in PL packet write\n");
    dropObj(fv);
    dropObj(pl);
    return 1;
  }
  int16_t* codes = static_cast<int16_t*>(getLBytes(sizeof(int16_t) * (static_cast<size_t>(pl->attrList->numAttrs) + 1)));
  AttrList* shadowAL = takeObj(codeAttrs(pl, codes));
  int bad = shd.initCaps ? getLights() : 0;

  if (shd.lightKnt > 0 && !bad) {
    b.values = vertFloats(fv);
    b.numVars = fv->numVars;
    b.geom = static_cast<CapGeom*>(getLBytes(sizeof(CapGeom) * (static_cast<size_t>(pl->numPolys) + 1)));
    capGeometry(&b);
    makeCapList(&b);
  }
  for (int i = 0; i < shd.lightKnt && !bad; ++i) {
    scene::rebind(b.cap->attrList, lightAttrs(shadowAL, i));
    emptyCapList(&b);
    Stream* cap = openCapWrite(i);
    bad = mkCapPolys(&b, codes, i, cap);
    if (!bad && b.cap->numPolys > 0) bad = writeCapList(&b, cap);
    if (closeCapWrite(cap) && !bad) {
      Error("umbragen: Error in PL packet write\n");
      bad = 1;
    }
  }
  shd.initCaps = 0;

  freeCapBuild(&b);
  dropObj(shadowAL);
  dropObj(fv);
  freeBytes(codes);
  dropObj(pl);
  return bad;
}
