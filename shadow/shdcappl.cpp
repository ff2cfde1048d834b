// The input walk's polygon-list callback: the list copied to the output, its shadow attributes
// coded, and its cap polygons appended to every light's cap file.
#include "shadow/shdcappl.h"

#include <cfloat>
#include <cmath>
#include <cstring>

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
#include "shadow/shdinput.h"
#include "shadow/shdwLits.h"

namespace {

constexpr int16_t CODE_UNUSED = 1;
constexpr int16_t CODE_NOCAST = -1;  // a shadow shader: its polygons cast nothing

AttrDesc* shadowShader(const uint8_t color[4]) {
  AttrDesc* d = getDefaultSD(SHADER_SHADOW);
  setSdColor(d, color);
  return d;
}

// Every polygon's attribute is an index of its list, or a facet entry (-2 and below, which the
// shadow generator does not follow: such a polygon casts nothing); anything else is damage.
bool plainAttributes(const PolyList* pl) {
  const int n = pl->attrList->numAttrs;
  for (int j = 0; j < pl->numPolys; ++j) {
    int16_t a = pl->polys[j].attrIdx;
    if (a == -1 || a >= n) {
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
    if (b.geom[j].kind != CAP_NONE) total += b.in->polys[j].numVerts;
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
  if (b->faces) freeBytes(b->faces);
}

// An earlier run's shadow list, its every polygon under a shadow shader: replaced (dropped, and
// made again by this run) when each of their light numbers names a light of this run, else kept
// as it stands.
enum ShadowKind { NO_SHADOWS, SHADOWS_REPLACED, SHADOWS_KEPT };

ShadowKind shadowKind(PolyList* pl) {
  if (pl->numPolys == 0) return NO_SHADOWS;
  bool ours = true;
  for (int j = 0; j < pl->numPolys; ++j) {
    const int a = pl->polys[j].attrIdx;
    if (a < 0) return NO_SHADOWS;
    const AttrDesc* d = getDescByIndex(pl->attrList, nullptr, a);
    if (!isShadowShader(d)) return NO_SHADOWS;
    ours = ours && findLight(sdSp(d));
  }
  return ours ? SHADOWS_REPLACED : SHADOWS_KEPT;
}

// The scene's extent grows to the largest finite coordinate of the list's vertices. The bits of
// a float's magnitude order finite magnitudes as the numbers do, and lie above those of every
// finite one for an infinity or a NaN: the largest is found on them without a branch.
void noteExtent(VertList* vl) {
  auto magnitude = [](float x) {
    uint32_t u;
    memcpy(&u, &x, 4);
    u &= 0x7FFFFFFFu;
    return u < 0x7F800000u ? u : 0;
  };
  const float* v = vertFloats(vl);
  uint32_t mx = 0, my = 0, mz = 0;  // one for each axis, so that the three run side by side
  for (int k = 0; k < vl->numVerts; ++k, v += vl->numVars) {
    const uint32_t x = magnitude(v[VX]), y = magnitude(v[VY]), z = magnitude(v[VZ]);
    mx = mx < x ? x : mx;
    my = my < y ? y : my;
    mz = mz < z ? z : mz;
  }
  uint32_t most = mx < my ? my : mx;
  most = most < mz ? mz : most;
  float reach;
  memcpy(&reach, &most, 4);
  if (reach > shd.sceneExtent) shd.sceneExtent = reach;
}

// A warning given once a run, and only when there are lights whose shadows go missing.
bool missingShadows(uint16_t which) { return shd.lightKnt > 0 && firstWarning(which); }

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
    if (a < 0 || codes[a] != CODE_UNUSED) continue;
    codes[a] = 0;
    const AttrDesc* d = getDescByIndex(al, nullptr, a);
    // A polygon with no shader is drawn opaque: its shadow is the grey one, which must be there.
    if (descType(d) != ATTR_SHADER) {
      grey = true;
      continue;
    }
    if (isShadowShader(d)) {
      codes[a] = CODE_NOCAST;
      continue;
    }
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

int shdcappl(PolyList* pl, Stream* out, PacketHeader* hdr, void* arg) {
  takeObj(pl);
  // Refused before anything of the list is written: an index outside the list as a refused
  // packet (35), any other attribute that does not resolve as the lookup refuses it (52).
  if (!plainAttributes(pl) || gatherLights()) {
    dropObj(pl);
    return 1;
  }
  if (!polyAttrsResolve(pl)) ourExit(EXIT_ATTRTYPE);
  // The facet array has been copied where it stood; the list is written without it.
  if (pl->facetArray) {
    dropObj(pl->facetArray);
    pl->facetArray = nullptr;
  }
  const ShadowKind kind = shadowKind(pl);
  if (kind == SHADOWS_REPLACED) {
    dropObj(pl);
    return touchCapFiles();
  }
  // A list of fewer values a vertex has no normals (nor, below 5, positions) to cast from, and
  // an earlier run's shadow list casts nothing: both are copied as they stand.
  const bool casts = kind == NO_SHADOWS && pl->vertList->numVars >= VERT_VARS;
  if (kind == NO_SHADOWS && !casts && missingShadows(SHD_WARN_FEW_VALUES))
    Error("umbragen: WARNING a polygon list of %d values a vertex casts no shadows\n", pl->vertList->numVars);
  VertList* fv = nullptr;
  if (casts && !(fv = floatVertList(pl->vertList, "shdcappl"))) {
    dropObj(pl);
    return 1;
  }
  if (shd.passBoth) {
    if (putPLPac(out, pl, hdr->tag.value)) {
      Error("umbragen: Error in PL packet write\n");
      if (fv) dropObj(fv);
      dropObj(pl);
      return 1;
    }
    outputHoldsCurrentLists(arg);
  }
  if (!casts) {
    dropObj(pl);
    return touchCapFiles();
  }
  int16_t* codes = static_cast<int16_t*>(getLBytes(sizeof(int16_t) * (static_cast<size_t>(pl->attrList->numAttrs) + 1)));
  AttrList* shadowAL = takeObj(codeAttrs(pl, codes));
  CapBuild b{};
  b.in = pl;
  int bad = 0;
  if (shd.lightKnt > 0) {
    b.values = vertFloats(fv);
    b.numVars = fv->numVars;
    b.geom = static_cast<CapGeom*>(getLBytes(sizeof(CapGeom) * (static_cast<size_t>(pl->numPolys) + 1)));
    b.faces = static_cast<uint8_t*>(getLBytes(static_cast<size_t>(pl->numPolys) + 1));
    capGeometry(&b);
    noteExtent(fv);
    // Polygons under a facet entry or a shadow shader cast nothing.
    for (int j = 0; j < pl->numPolys; ++j) {
      const int a = pl->polys[j].attrIdx;
      if (a < 0 && missingShadows(SHD_WARN_FACETS))
        Error("umbragen: WARNING polygons whose attribute is a facet entry cast no shadows\n");
      if (a < 0 || codes[a] == CODE_NOCAST) b.geom[j].kind = CAP_NONE;
    }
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
