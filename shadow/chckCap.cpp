// The cap test of one polygon, and its copy into the cap list.
#include "shadow/chckCap.h"

#include "runtime/Error.h"
#include "scene/VertList.h"
#include "shadow/shdRun.h"
#include "shadow/shdVerts.h"
#include "shadow/shdwLits.h"

namespace {

// Appends a cap vertex made from input vertex v: its position, and the polygon's plane normal.
int32_t appendCapVertex(CapBuild* b, int32_t v, Vec3f n) {
  VertList* vl = b->capVerts;
  const float* src = b->values + static_cast<int64_t>(v) * b->numVars;
  float* dst = vertFloats(vl) + static_cast<int64_t>(vl->numVerts) * VERT_VARS;
  setVert(dst, vertPos(src), n);
  return vl->numVerts++;
}

}  // namespace

int writeCapList(CapBuild* b, Stream* capStream) {
  if (putPLPac(capStream, b->cap, shd.umbragenistValue)) {
    Error("umbragen: Error in PL packet write\n");
    return 1;
  }
  return 0;
}

void emptyCapList(CapBuild* b) {
  b->capVerts->numVerts = 0;
  b->cap->numPolys = 0;
  if (b->cap->type == PL_INDEXED) {
    static_cast<IndexPolys*>(b->cap)->numVertNums = 0;
    for (int v = 0; v < b->in->vertList->numVerts; ++v) b->map[v] = -1;
  }
}

bool facesLight(const ShadowLight* light, const CapGeom& g) {
  Vec3f l = getLightDir(light, g.c);
  float dot = vdot(g.n, l);
  // The side the vertex normals point to must face the light; edge-on (0) and a NaN never do.
  return g.kind == CAP_FLIPPED ? dot < 0.0f : dot > 0.0f;
}

int checkCap(CapBuild* b, const PolyDesc& d, Vec3f n, int16_t code, Stream* capStream) {
  const int nv = d.numVerts;
  PolyList* cap = b->cap;
  IndexPolys* icap = cap->type == PL_INDEXED ? static_cast<IndexPolys*>(cap) : nullptr;
  // Polygons that share vertex runs can need more cap vertices (or vertex numbers) than one
  // list's 16-bit counts hold: the full list goes to the cap file, and a new one is begun.
  const bool full = icap ? icap->numVertNums + nv > b->numRoom : b->capVerts->numVerts + nv > b->vertRoom;
  if (full) {
    if (writeCapList(b, capStream)) return 1;
    emptyCapList(b);
  }

  PolyDesc& out = cap->polys[cap->numPolys++];
  out.polyNum = d.polyNum;
  out.attrIdx = code;
  out.numVerts = static_cast<int16_t>(nv);
  if (!icap) {
    out.firstVert = b->capVerts->numVerts;
    for (int k = 0; k < nv; ++k) appendCapVertex(b, d.firstVert + k, n);
    return 0;
  }
  // A vertex that several cap polygons share is stored once, with the normal of the first.
  out.firstVert = icap->numVertNums;
  const int16_t* vertNums = static_cast<const IndexPolys*>(b->in)->vertNums + d.firstVert;
  for (int k = 0; k < nv; ++k) {
    int32_t v = vertNums[k];
    if (b->map[v] < 0) b->map[v] = appendCapVertex(b, v, n);
    icap->vertNums[icap->numVertNums++] = static_cast<int16_t>(b->map[v]);
  }
  return 0;
}
