// The edge table of a cap list: its points and its edges, each an array with a hash table.
#include "shadow/edges.h"

#include <cstring>

#include "runtime/HashedVector.h"
#include "scene/AttrList.h"
#include "shadow/shdVerts.h"
#include "shadow/shdwLits.h"

namespace {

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

// Points are equal when their three floats are; a point with a NaN equals none, so it is never
// looked up.
struct PointKey {
  static uint32_t hash(const Vec3f& p) {
    return finish(mix(mix(mix(0x811C9DC5u, floatBits(p.x)), floatBits(p.y)), floatBits(p.z)));
  }
  static bool same(const Vec3f& a, const Vec3f& b) { return vequal(a, b); }
  static bool indexed(const Vec3f& p) { return vequal(p, p); }
};

// An edge's key is its light, its attribute and its two points, whatever its direction: a use
// from b to a finds the record of a to b.
bool sameEdge(const EdgeRec& e, int16_t light, int16_t attr, int32_t a, int32_t b) {
  return e.light == light && e.attr == attr && ((e.a == a && e.b == b) || (e.a == b && e.b == a));
}

struct EdgeKey {
  static uint32_t hash(const EdgeRec& e) {
    int32_t lo = e.a < e.b ? e.a : e.b, hi = e.a < e.b ? e.b : e.a;
    uint32_t h =
        mix(0x811C9DC5u, static_cast<uint16_t>(e.light) | static_cast<uint32_t>(static_cast<uint16_t>(e.attr)) << 16);
    return finish(mix(mix(h, static_cast<uint32_t>(lo)), static_cast<uint32_t>(hi)));
  }
  static bool same(const EdgeRec& e, const EdgeRec& u) { return sameEdge(e, u.light, u.attr, u.a, u.b); }
  static bool indexed(const EdgeRec&) { return true; }
};

HashedVector<EdgeRec, EdgeKey> edges;  // the edge records, in the order of their first use
HashedVector<Vec3f, PointKey> points;  // the distinct points, in the order of their first use

bool linear = false;

// The searches in order that the tables stand in for.
int32_t pointInOrder(Vec3f p) {
  for (int32_t i = 0; i < points.rec.count; ++i)
    if (vequal(points.rec.items[i], p)) return i;
  return -1;
}

int32_t edgeInOrder(EdgeRec u) {
  // The probe's fields as values of their own: the loop then compares registers, not memory.
  const int16_t light = u.light, attr = u.attr;
  const int32_t a = u.a, b = u.b;
  for (int32_t i = 0; i < edges.rec.count; ++i)
    if (sameEdge(edges.rec.items[i], light, attr, a, b)) return i;
  return -1;
}

}  // namespace

void beginEdgeList(int32_t edgeUses) {
  // Where polygons meet, two uses share an edge and several edges a point: tables sized for the
  // bound (a record and two points a use) would be mostly empty, and their slots scattered over
  // more memory than the caches hold.
  const int32_t room = edgeUses / 2 > 16 ? edgeUses / 2 : 16;
  edges.begin(room);
  points.begin(room);
}

int32_t addVertex(Vec3f p, bool* existed) {
  const bool comparable = PointKey::indexed(p);
  const uint32_t hash = comparable ? PointKey::hash(p) : 0;
  if (comparable) {
    const int32_t i = linear ? pointInOrder(p) : points.find(p, hash);
    if (i >= 0) {
      *existed = true;
      return i;
    }
  }
  *existed = false;
  return points.add(p, hash);
}

void addedge(Vec3f p, Vec3f q, int16_t attr, int16_t light) {
  if (vequal(p, q)) return;
  bool pOld, qOld;
  const EdgeRec use{light, attr, 1, addVertex(p, &pOld), addVertex(q, &qOld)};
  // An edge with a new end point cannot have a record yet. Otherwise the record is unique:
  // a second one is only ever made when the search found none.
  const uint32_t hash = EdgeKey::hash(use);
  if (pOld && qOld) {
    const int32_t i = linear ? edgeInOrder(use) : edges.find(use, hash);
    if (i >= 0) {
      EdgeRec& e = edges.rec.items[i];
      e.count += e.a == use.a ? 1 : -1;
      return;
    }
  }
  edges.add(use, hash);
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
  *count = edges.rec.count;
  return edges.rec.items;
}

const Vec3f* edgePoints(int32_t* count) {
  *count = points.rec.count;
  return points.rec.items;
}

void freeEdgeList() {
  edges.release();
  points.release();
}

void useLinearEdgeSearch(bool on) { linear = on; }
