// Near-plane polygons: the cap polygons of a cap list projected along the light's rays onto the
// camera's near plane, where they close the shadow volumes, gathered into batches.
//
// The shadow volume of a cap polygon is every point p - t d(p) with p on the polygon, d(p) the
// direction from p toward the light and t >= 0: each point's shadow runs from it away from the
// light. Its cut through the plane z = near is what a near-plane polygon must cover, no more, so
// that a ray from the eye counts the volumes it starts in. A point p reaches the plane when
// t = (p.z - near) / d.z is not negative:
// - p beyond the plane (p.z > near) reaches it only when its shadow runs toward the viewer,
//   d.z > 0: a directional light whose direction has z > 0, or a positional light beyond p;
// - p in front of the plane (p.z < near) only when its shadow runs away, d.z < 0: a positional
//   light on the eye's side of p, or a directional light whose direction has z < 0;
// - p in the plane is its own shadow there (t = 0).
// So the backward projection cuts the polygon at the plane and projects the far part's points
// of d.z > 0; the forward projection projects the front part's points of d.z < 0. A light on
// the far side of the plane has d.z > 0 at every point in front of the plane, and one on the
// eye's side d.z < 0 at every point beyond it, so neither projection ever uses a point whose
// shadow misses the plane. Where d.z changes sign along the kept part (a positional light
// between its ends) the points of the wrong sign are left out and the outline runs out toward
// infinity, to a point found by bisection beyond the world square. A light that runs along the
// plane (d.z = 0: a directional light with no z, a positional light in the plane) sweeps the
// points in the plane across it, away from the light: the backward projection alone makes that
// polygon, out to beyond the world square.
#include "shadow/shdclppl.h"

#include <cmath>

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
  if (clip.polyv) freeBytes(clip.polyv);
  clip.polyv = nullptr;
  clip.polyRoom = 0;
  if (clip.oldv) freeBytes(clip.oldv);
  if (clip.dirv) freeBytes(clip.dirv);
  if (clip.vald) freeBytes(clip.vald);
  if (clip.newv) freeBytes(clip.newv);
  clip.oldv = clip.dirv = clip.newv = nullptr;
  clip.vald = nullptr;
  clip.room = clip.newRoom = 0;
}

// The point where the line through p along d meets the near plane; a point in the plane is its
// own (also for a d along the plane).
Vec3f projectAlong(Vec3f p, Vec3f d) {
  if (p.z == clip.nearCl) return p;
  const float t = (p.z - clip.nearCl) / d.z;
  return {p.x - d.x * t, p.y - d.y * t, clip.nearCl};
}

// Where the edge from p to q crosses the near plane.
Vec3f crossing(Vec3f p, Vec3f q) {
  const float s = (clip.nearCl - p.z) / (q.z - p.z);
  return {p.x + (q.x - p.x) * s, p.y + (q.y - p.y) * s, clip.nearCl};
}

// A point p of the plane swept away from a light that runs along the plane (d.z = 0) until it
// lies beyond the world square in the direction d has most of.
Vec3f sweep(Vec3f p, Vec3f d) {
  const float ax = std::fabs(d.x), ay = std::fabs(d.y);
  const float reach = ax >= ay ? shd.worldSize + std::fabs(p.x) : shd.worldSize + std::fabs(p.y);
  const float t = 2.0f * reach / (ax >= ay ? ax : ay);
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

void loadCapPolygon() {
  const int numv = clip.oldPD->numVerts;
  if (numv > clip.polyRoom) {
    if (clip.polyv) freeBytes(clip.polyv);
    clip.polyRoom = numv;
    clip.polyv = static_cast<Vec3f*>(getLBytes(sizeof(Vec3f) * static_cast<uint64_t>(numv)));
  }
  float lo = 0.0f, hi = 0.0f;
  for (int k = 0; k < numv; ++k) {
    const Vec3f p = clipVertex(k);
    clip.polyv[k] = p;
    lo = k == 0 || p.z < lo ? p.z : lo;
    hi = k == 0 || p.z > hi ? p.z : hi;
  }
  clip.zMin = lo;
  clip.zMax = hi;
}

int cutAtNear(int side) {
  const int numv = clip.oldPD->numVerts;
  // Each vertex gives itself and a crossing at most, and the closing copy one more.
  clipRoom(2 * numv + 1);
  const float nearCl = clip.nearCl;
  const Vec3f* v = clip.polyv;
  int m = 0;
  clip.cutv = clip.oldv;
  if (side > 0 ? clip.zMin >= nearCl : clip.zMax <= nearCl) {
    // Nothing to cut away: a closed polygon is its own cut.
    if (numv > 0 && vequal(v[numv - 1], v[0])) {
      clip.cutv = v;
      clip.numv = numv;
      return numv;
    }
    for (int k = 0; k < numv; ++k) clip.oldv[k] = v[k];
    m = numv;
  } else if (side > 0 ? clip.zMax < nearCl : clip.zMin > nearCl) {
    // Nothing on this side.
    clip.numv = 0;
    return 0;
  } else {
    for (int k = 0; k < numv; ++k) {
      const Vec3f p = v[k], q = v[k + 1 < numv ? k + 1 : 0];
      if (side > 0 ? p.z >= nearCl : p.z <= nearCl) clip.oldv[m++] = p;
      if ((p.z < nearCl && q.z > nearCl) || (p.z > nearCl && q.z < nearCl)) clip.oldv[m++] = crossing(p, q);
    }
  }
  if (m > 0 && !vequal(clip.oldv[m - 1], clip.oldv[0])) {
    clip.oldv[m] = clip.oldv[0];
    ++m;
  }
  clip.numv = m;
  return m;
}

int projectPoints(int sense) {
  const int m = clip.numv;
  clip.swept = false;
  bool all = true;
  for (int k = 0; k < m; ++k) all = all && clip.vald[k];
  if (all) {
    for (int k = 0; k < m; ++k) clip.newv[k] = projectAlong(clip.cutv[k], clip.dirv[k]);
    return m;
  }
  // Where the valid and invalid points meet, the outline goes out to a bisection point (or, for
  // a light along the plane, to the valid point swept across it); a walk that begins among
  // invalid points is closed by repeating its first point.
  auto outward = [sense](int valid, int invalid) {
    if (clip.dirv[valid].z != 0.0f) return bisect(clip.cutv[valid], clip.cutv[invalid], sense);
    clip.swept = true;
    return sweep(clip.cutv[valid], clip.dirv[valid]);
  };
  int n = 0;
  bool close = false;
  for (int k = 0; k < m; ++k) {
    const bool prevInvalid = k > 0 && !clip.vald[k - 1];
    const bool prevValid = k > 0 && clip.vald[k - 1];
    if (clip.vald[k]) {
      if (prevInvalid) {
        if (n == 0) close = true;
        clip.newv[n++] = outward(k, k - 1);
      }
      clip.newv[n++] = projectAlong(clip.cutv[k], clip.dirv[k]);
    } else if (prevValid) {
      clip.newv[n++] = outward(k - 1, k);
    }
  }
  if (close) clip.newv[n++] = clip.newv[0];
  return n;
}

int appendNearPolygon(int n, bool reversed) {
  if (n == 0) return 0;
  for (int j = 0; j < n; ++j)
    if (!finitePoint(clip.newv[j])) {
      warnRange();
      return 0;
    }
  if (n > LIST_COUNT_MAX) {
    Error("shdclppl: near-plane polygon of %d points, more than a list holds\n", n);
    return 1;
  }
  if (clip.bCount > 0 && (clip.bCount == BATCH_POLYS || clip.vCount + n >= BATCH_VERTS) && writeBatch()) return 1;
  // A polygon of 2000 points or more has a batch of its own, with room made for it.
  VertList* vl = clip.newPL->vertList;
  if (n > clip.vertRoom) {
    freeBytes(vl->data);
    vl->data = getLBytes(sizeof(float) * VERT_VARS * static_cast<uint64_t>(n));
    clip.vertRoom = n;
  }
  PolyDesc& d = clip.newPL->polys[clip.bCount];
  d.numVerts = static_cast<int16_t>(n);
  d.firstVert = static_cast<int16_t>(clip.vCount);
  d.polyNum = static_cast<int16_t>(clip.pCount++);
  d.attrIdx = clip.oldPD->attrIdx;

  // The z of the polygon's Newell normal in the written order; its x and y are 0 in the plane.
  auto normalZ = [n](bool rev) {
    float w = 0.0f;
    for (int j = 0; j + 1 < n; ++j) {
      const Vec3f a = clip.newv[rev ? n - 1 - j : j], b = clip.newv[rev ? n - 2 - j : j + 1];
      w += (a.x - b.x) * (a.y + b.y);
    }
    return w;
  };
  // A swept polygon has no orientation of its own to keep: it is turned to face the viewer, as
  // every near-plane polygon does, since the plane's part inside a volume counts as entered.
  if (clip.swept) reversed = normalZ(false) > 0.0f;
  const float w = normalZ(reversed);
  if (!finitePoint(Vec3f{0.0f, 0.0f, w})) {
    warnRange();
    return 0;
  }
  auto point = [n, reversed](int j) { return clip.newv[reversed ? n - 1 - j : j]; };
  float* dst = vertFloats(vl) + static_cast<int64_t>(clip.vCount) * VERT_VARS;
  for (int j = 0; j < n; ++j, dst += VERT_VARS) setVert(dst, point(j), Vec3f{0.0f, 0.0f, w});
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
  clip.newPL->vertList = takeObj(newVertList(BATCH_VERTS, VERT_VARS, 4, VL_FLOAT, 0));
  clip.newPL->attrList = takeObj(cap->attrList);
  clip.newPL->numPolys = 0;
  clip.newPL->vertList->numVerts = 0;
  clip.vertRoom = BATCH_VERTS;

  int bad = 0;
  int lightAttr = -1;  // the attribute whose light thisLight is, -1 before the first
  for (int j = 0; j < cap->numPolys && !bad; ++j) {
    clip.oldPD = &cap->polys[j];
    loadCapPolygon();
    if (clip.oldPD->attrIdx != lightAttr || lightAttr < 0) {
      int16_t number;
      if (!shaderLightNumber(getDescByIndex(cap->attrList, nullptr, clip.oldPD->attrIdx), &number, "shdclppl") ||
          !(clip.thisLight = lightOfNumber(number, "shdclppl"))) {
        bad = 1;
        break;
      }
      lightAttr = clip.oldPD->attrIdx;
    }
    // Projections that cannot make a polygon are left out. A directional light gives every
    // point the same direction: one whose shadow runs away from the viewer (z < 0) makes no
    // backward polygon, one that does not (z >= 0) no forward one. A positional light nearer the
    // viewer than a polygon that lies wholly beyond the plane gives each of its points a
    // direction of z below 0 (or, where it underflows, of 0, which only a point in the plane
    // takes): no backward polygon either.
    const ShadowLight* l = clip.thisLight;
    const bool directional = !(l->flags & LIGHT_POSITIONAL);
    const bool noBackward = directional ? l->vector.z < 0.0f : l->vector.z < clip.zMin && clip.zMin > clip.nearCl;
    const bool noForward = directional && !(l->vector.z < 0.0f);
    bad = (!noBackward && projectBackward()) || (!noForward && projectForward());
  }
  freeScratch();
  if (!bad && clip.bCount > 0) bad = writeBatch();
  // The vertex list's data may have grown past its numVerts: it frees whatever it holds.
  dropObj(clip.newPL);
  clip.newPL = nullptr;
  return bad;
}
