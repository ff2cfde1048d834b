// The edge table of a cap list, with hash tables over its points and edges.
#include "shadow/edges.h"

#include <cstring>

#include "runtime/getBytes.h"
#include "scene/AttrList.h"
#include "shadow/shdVerts.h"
#include "shadow/shdwLits.h"

namespace {

EdgeRec* ed = nullptr;   // the edge records, in the order of their first use
int32_t edknt = 0;
int32_t maxed = 0;
Vec3f* ev = nullptr;     // the distinct points
int32_t evknt = 0;
int32_t maxev = 0;

// Open addressing with linear probing; a slot holds a record or point index, or -1. Each table
// is at least twice as large as what it indexes.
int32_t* edSlots = nullptr;
int32_t* evSlots = nullptr;
uint32_t edMask = 0, evMask = 0;

bool linear = false;

// One step of a multiplicative hash over 32-bit words, with the final mix of MurmurHash3 so
// that the low bits, which pick the slot, depend on every bit of the key.
uint32_t mix(uint32_t h, uint32_t v) {
  h ^= v * 0xCC9E2D51u;
  h = (h << 13 | h >> 19) * 5u + 0xE6546B64u;
  return h;
}

uint32_t finish(uint32_t h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  return h ^ (h >> 16);
}

uint32_t floatBits(float f) {
  // -0.0 and 0.0 are equal, so they hash alike.
  if (f == 0.0f) return 0;
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}

uint32_t pointHash(Vec3f p) { return finish(mix(mix(mix(0x811C9DC5u, floatBits(p.x)), floatBits(p.y)), floatBits(p.z))); }

// An edge's key ignores its direction: a use from b to a finds the record of a to b.
uint32_t edgeHash(int16_t light, int16_t attr, int32_t a, int32_t b) {
  int32_t lo = a < b ? a : b, hi = a < b ? b : a;
  uint32_t h = mix(0x811C9DC5u, static_cast<uint16_t>(light) | static_cast<uint32_t>(static_cast<uint16_t>(attr)) << 16);
  return finish(mix(mix(h, static_cast<uint32_t>(lo)), static_cast<uint32_t>(hi)));
}

bool sameEdge(const EdgeRec& e, int16_t light, int16_t attr, int32_t a, int32_t b) {
  return e.light == light && e.attr == attr && ((e.a == a && e.b == b) || (e.a == b && e.b == a));
}

int32_t* newSlots(uint32_t size) {
  int32_t* s = static_cast<int32_t*>(getLBytes(sizeof(int32_t) * static_cast<uint64_t>(size)));
  for (uint32_t k = 0; k < size; ++k) s[k] = -1;
  return s;
}

uint32_t slotsFor(int32_t n) {
  uint32_t size = 16;
  while (size < 2u * static_cast<uint32_t>(n)) size <<= 1;
  return size;
}

void insertPoint(int32_t i, uint32_t hash) {
  uint32_t k = hash & evMask;
  while (evSlots[k] >= 0) k = (k + 1) & evMask;
  evSlots[k] = i;
}

void insertEdge(int32_t i, uint32_t hash) {
  uint32_t k = hash & edMask;
  while (edSlots[k] >= 0) k = (k + 1) & edMask;
  edSlots[k] = i;
}

// Doubles an array of records, keeping the old ones.
template <class T> T* grow(T* old, int32_t count, int32_t* room) {
  int32_t now = *room * 2;
  T* a = static_cast<T*>(getLBytes(sizeof(T) * static_cast<uint64_t>(now)));
  if (count > 0) memcpy(a, old, sizeof(T) * static_cast<size_t>(count));
  freeBytes(old);
  *room = now;
  return a;
}

// Room for one more point: the array and its table grow together. NaN points are never
// looked up, so they are not in the table.
void roomForPoint() {
  if (evknt < maxev) return;
  ev = grow(ev, evknt, &maxev);
  freeBytes(evSlots);
  uint32_t size = slotsFor(maxev);
  evSlots = newSlots(size);
  evMask = size - 1;
  for (int32_t i = 0; i < evknt; ++i)
    if (vequal(ev[i], ev[i])) insertPoint(i, pointHash(ev[i]));
}

void roomForEdge() {
  if (edknt < maxed) return;
  ed = grow(ed, edknt, &maxed);
  freeBytes(edSlots);
  uint32_t size = slotsFor(maxed);
  edSlots = newSlots(size);
  edMask = size - 1;
  for (int32_t i = 0; i < edknt; ++i) insertEdge(i, edgeHash(ed[i].light, ed[i].attr, ed[i].a, ed[i].b));
}

// The record of the edge, or -1; hash is the edge's.
int32_t findEdge(int16_t light, int16_t attr, int32_t a, int32_t b, uint32_t hash) {
  if (linear) {
    for (int32_t i = 0; i < edknt; ++i)
      if (sameEdge(ed[i], light, attr, a, b)) return i;
    return -1;
  }
  for (uint32_t k = hash & edMask; edSlots[k] >= 0; k = (k + 1) & edMask)
    if (sameEdge(ed[edSlots[k]], light, attr, a, b)) return edSlots[k];
  return -1;
}

}  // namespace

void beginEdgeList(int32_t edgeUses) {
  freeEdgeList();
  // Where polygons meet, two uses share an edge and several edges a point: tables sized for the
  // bound (a record and two points a use) would be mostly empty, and their slots scattered over
  // more memory than the caches hold.
  maxed = edgeUses / 2 > 16 ? edgeUses / 2 : 16;
  maxev = maxed;
  ed = static_cast<EdgeRec*>(getLBytes(sizeof(EdgeRec) * static_cast<uint64_t>(maxed)));
  ev = static_cast<Vec3f*>(getLBytes(sizeof(Vec3f) * static_cast<uint64_t>(maxev)));
  uint32_t edSize = slotsFor(maxed), evSize = slotsFor(maxev);
  edSlots = newSlots(edSize);
  evSlots = newSlots(evSize);
  edMask = edSize - 1;
  evMask = evSize - 1;
  edknt = evknt = 0;
}

int32_t addVertex(Vec3f p, bool* existed) {
  const bool comparable = vequal(p, p);
  const uint32_t hash = comparable ? pointHash(p) : 0;
  if (comparable) {
    if (linear) {
      for (int32_t i = 0; i < evknt; ++i) {
        if (vequal(ev[i], p)) {
          *existed = true;
          return i;
        }
      }
    } else {
      for (uint32_t k = hash & evMask; evSlots[k] >= 0; k = (k + 1) & evMask) {
        if (vequal(ev[evSlots[k]], p)) {
          *existed = true;
          return evSlots[k];
        }
      }
    }
  }
  roomForPoint();
  ev[evknt] = p;
  if (comparable) insertPoint(evknt, hash);
  *existed = false;
  return evknt++;
}

void addedge(Vec3f p, Vec3f q, int16_t attr, int16_t light) {
  if (vequal(p, q)) return;
  bool pOld, qOld;
  int32_t a = addVertex(p, &pOld);
  int32_t b = addVertex(q, &qOld);
  // An edge with a new end point cannot have a record yet. Otherwise the record is unique:
  // a second one is only ever made when the search found none.
  const uint32_t hash = edgeHash(light, attr, a, b);
  if (pOld && qOld) {
    int32_t i = findEdge(light, attr, a, b, hash);
    if (i >= 0) {
      ed[i].count += ed[i].a == a ? 1 : -1;
      return;
    }
  }
  roomForEdge();
  ed[edknt] = EdgeRec{light, attr, 1, a, b};
  insertEdge(edknt, hash);
  ++edknt;
}

int mkEdgeList(PolyList* cap) {
  int64_t uses = 0;
  for (int j = 0; j < cap->numPolys; ++j)
    if (cap->polys[j].numVerts > 1) uses += cap->polys[j].numVerts - 1;
  // Sized for the whole list, up to a bound past which the table grows as it fills.
  beginEdgeList(uses < (1 << 20) ? static_cast<int32_t>(uses) : (1 << 20));
  const float* values = vertFloats(cap->vertList);
  const int stride = cap->vertList->numVars;
  for (int j = 0; j < cap->numPolys; ++j) {
    const PolyDesc& d = cap->polys[j];
    int16_t light;
    if (!shaderLightNumber(getDescByIndex(cap->attrList, nullptr, d.attrIdx), &light, "mkEdgeList")) return 1;
    for (int k = 1; k < d.numVerts; ++k) {
      const float* p = values + static_cast<int64_t>(polyVertex(cap, d, k - 1)) * stride;
      const float* q = values + static_cast<int64_t>(polyVertex(cap, d, k)) * stride;
      addedge(vertPos(p), vertPos(q), d.attrIdx, light);
    }
  }
  return 0;
}

const EdgeRec* edgeRecords(int32_t* count) {
  *count = edknt;
  return ed;
}

const Vec3f* edgePoints(int32_t* count) {
  *count = evknt;
  return ev;
}

void freeEdgeList() {
  if (ed) freeBytes(ed);
  if (ev) freeBytes(ev);
  if (edSlots) freeBytes(edSlots);
  if (evSlots) freeBytes(evSlots);
  ed = nullptr;
  ev = nullptr;
  edSlots = evSlots = nullptr;
  edknt = evknt = maxed = maxev = 0;
}

void useLinearEdgeSearch(bool on) { linear = on; }
