// Near-plane polygons: the cap polygons of a cap list projected along the light's rays onto the
// camera's near plane, where they close the shadow volumes, gathered into batches.
#include "shadow/shdclppl.h"

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/Camera.h"
#include "scene/LastWritten.h"
#include "scene/listCount.h"
#include "shadow/shdRun.h"
#include "shadow/shdVerts.h"
#include "shadow/shdclp0.h"
#include "shadow/shdclp1.h"
#include "shadow/shddirpl.h"

ClipState clip;

namespace {

constexpr int BATCH_POLYS = 2000, BATCH_VERTS = 2000;
constexpr int BISECTIONS = 64;

void freeScratch() {
  if (clip.oldv) freeBytes(clip.oldv);
  if (clip.dirv) freeBytes(clip.dirv);
  if (clip.vald) freeBytes(clip.vald);
  if (clip.newv) freeBytes(clip.newv);
  clip.oldv = clip.dirv = clip.newv = nullptr;
  clip.vald = nullptr;
  clip.room = clip.newRoom = 0;
}

// The point where the line through p along d meets the near plane.
Vec3f projectAlong(Vec3f p, Vec3f d) {
  const float t = (p.z - clip.nearCl) / d.z;
  return {p.x - d.x * t, p.y - d.y * t, clip.nearCl};
}

bool validBy(float z, int sense) { return sense > 0 ? z > 0.0f : z < 0.0f; }

bool outsideWorld(float c) { return c < -shd.worldSize || c > shd.worldSize; }

// The projection of a point near where validity changes between the valid point v and the
// invalid point inv: a search that halves the interval until the projection lies outside the
// world square in both x and y, for at most 64 steps. Only a positional light gives mixed
// validity. When no midpoint is valid, the valid end's own projection stands for the result.
Vec3f bisect(Vec3f v, Vec3f inv, int sense) {
  const Vec3f light = clip.thisLight->vector;
  Vec3f q = projectAlong(v, getPositionalDir(light, v));
  for (int i = 0; i < BISECTIONS; ++i) {
    const Vec3f m{(v.x + inv.x) / 2.0f, (v.y + inv.y) / 2.0f, (v.z + inv.z) / 2.0f};
    const Vec3f l = getPositionalDir(light, m);
    if (!validBy(l.z, sense)) {
      inv = m;
      continue;
    }
    q = projectAlong(m, l);
    v = m;
    if (outsideWorld(q.x) && outsideWorld(q.y)) break;
  }
  return q;
}

int writeBatch() {
  PolyList* w = clip.newPL;
  w->numPolys = static_cast<int16_t>(clip.bCount);
  w->auxCount = static_cast<int16_t>(clip.bCount);
  w->vertList->numVerts = static_cast<int16_t>(clip.vCount);
  PolyList* s = shddirpl(w);
  int bad = putPLPac(clip.dstStream, s, shd.umbragenistValue);
  dropObj(s);
  if (bad) {
    Error("shdclppl: Error in PL packet write\n");
    return 1;
  }
  clip.bCount = clip.vCount = 0;
  w->numPolys = 0;
  w->vertList->numVerts = 0;
  // shddirpl compressed the attribute list: the next batch starts from the cap list's again.
  scene::rebind(w->attrList, clip.cap->attrList);
  return 0;
}

}  // namespace

Vec3f clipVertex(int k) {
  const int32_t v = polyVertex(clip.cap, *clip.oldPD, k);
  return vertPos(clip.ovl + static_cast<int64_t>(v) * clip.varknt);
}

void clipRoom(int m) {
  if (m > clip.room) {
    if (clip.oldv) freeBytes(clip.oldv);
    if (clip.dirv) freeBytes(clip.dirv);
    if (clip.vald) freeBytes(clip.vald);
    clip.room = m;
    clip.oldv = static_cast<Vec3f*>(getLBytes(sizeof(Vec3f) * static_cast<uint64_t>(m)));
    clip.dirv = static_cast<Vec3f*>(getLBytes(sizeof(Vec3f) * static_cast<uint64_t>(m)));
    clip.vald = static_cast<uint8_t*>(getLBytes(static_cast<uint64_t>(m)));
  }
  // A valid point gives at most two points, an invalid one at most one, and the closing copy one.
  const int need = 2 * m + 1;
  if (need > clip.newRoom) {
    if (clip.newv) freeBytes(clip.newv);
    clip.newRoom = need;
    clip.newv = static_cast<Vec3f*>(getLBytes(sizeof(Vec3f) * static_cast<uint64_t>(need)));
  }
}

int projectPoints(int sense) {
  const int m = clip.numv;
  bool all = true;
  for (int k = 0; k < m; ++k) all = all && clip.vald[k];
  if (all) {
    for (int k = 0; k < m; ++k) clip.newv[k] = projectAlong(clip.oldv[k], clip.dirv[k]);
    return m;
  }
  // Where the valid and invalid points meet, the outline goes out to a bisection point; a walk
  // that begins among invalid points is closed by repeating its first point.
  int n = 0;
  bool close = false;
  for (int k = 0; k < m; ++k) {
    const bool prevInvalid = k > 0 && !clip.vald[k - 1];
    const bool prevValid = k > 0 && clip.vald[k - 1];
    if (clip.vald[k]) {
      if (prevInvalid) {
        if (n == 0) close = true;
        clip.newv[n++] = bisect(clip.oldv[k], clip.oldv[k - 1], sense);
      }
      clip.newv[n++] = projectAlong(clip.oldv[k], clip.dirv[k]);
    } else if (prevValid) {
      clip.newv[n++] = bisect(clip.oldv[k - 1], clip.oldv[k], sense);
    }
  }
  if (close) clip.newv[n++] = clip.newv[0];
  return n;
}

int appendNearPolygon(int n, bool reversed) {
  if (n == 0) return 0;
  if (n > LIST_COUNT_MAX) {
    Error("shdclppl: near-plane polygon of %d points, more than a list holds\n", n);
    return 1;
  }
  if (clip.bCount > 0 && (clip.bCount == BATCH_POLYS || clip.vCount + n >= BATCH_VERTS) && writeBatch()) return 1;
  // A polygon of 2000 points or more has a batch of its own, with room made for it.
  VertList* vl = clip.newPL->vertList;
  if (n > clip.vertRoom) {
    freeBytes(vl->data);
    vl->data = getLBytes(sizeof(float) * 6 * static_cast<uint64_t>(n));
    clip.vertRoom = n;
  }
  PolyDesc& d = clip.newPL->polys[clip.bCount];
  d.numVerts = static_cast<int16_t>(n);
  d.firstVert = static_cast<int16_t>(clip.vCount);
  d.polyNum = static_cast<int16_t>(clip.pCount++);
  d.attrIdx = clip.oldPD->attrIdx;

  auto point = [n, reversed](int j) { return clip.newv[reversed ? n - 1 - j : j]; };
  // The z of the polygon's Newell normal in the written order; its x and y are 0 in the plane.
  float w = 0.0f;
  for (int j = 0; j + 1 < n; ++j) {
    const Vec3f a = point(j), b = point(j + 1);
    w += (a.x - b.x) * (a.y + b.y);
  }
  float* dst = vertFloats(vl) + static_cast<int64_t>(clip.vCount) * 6;
  for (int j = 0; j < n; ++j, dst += 6) setVert(dst, point(j), Vec3f{0.0f, 0.0f, w});
  clip.vCount += n;
  ++clip.bCount;
  return 0;
}

int shdclppl(PolyList* cap, Stream* out, PacketHeader*) {
  clip = ClipState{};
  clip.dstStream = out;
  clip.nearCl = getCurrCAM()->near;
  clip.cap = cap;
  clip.ovl = vertFloats(cap->vertList);
  clip.varknt = cap->vertList->numVars;
  clip.newPL = takeObj(newSimplePolys(BATCH_POLYS, 0, 0));
  clip.newPL->vertList = takeObj(newVertList(BATCH_VERTS, 6, 4, VL_FLOAT, 0));
  clip.newPL->attrList = takeObj(cap->attrList);
  clip.newPL->numPolys = 0;
  clip.newPL->vertList->numVerts = 0;
  clip.vertRoom = BATCH_VERTS;

  int bad = 0;
  for (int j = 0; j < cap->numPolys && !bad; ++j) {
    clip.oldPD = &cap->polys[j];
    clip.numv = clip.oldPD->numVerts;
    int16_t number;
    if (!shaderLightNumber(getDescByIndex(cap->attrList, nullptr, clip.oldPD->attrIdx), &number, "shdclppl") ||
        !(clip.thisLight = lightOfNumber(number, "shdclppl"))) {
      bad = 1;
      break;
    }
    bad = projectBackward() || projectForward();
  }
  freeScratch();
  if (!bad && clip.bCount > 0) bad = writeBatch();
  // The vertex list's data may have grown past its numVerts: it frees whatever it holds.
  dropObj(clip.newPL);
  clip.newPL = nullptr;
  return bad;
}
