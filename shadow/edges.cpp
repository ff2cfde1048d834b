// The edge table of a cap list: its distinct points, found through a hash table, and its edges,
// each kept in a chain at the lower of its two point indices.
#include "shadow/edges.h"

#include <cstring>

#include "runtime/AccVector.h"
#include "runtime/getBytes.h"
#include "scene/AttrList.h"
#include "shadow/shdVerts.h"
#include "shadow/shdwLits.h"

namespace {

constexpr int32_t NONE = -1;

// A point as the table compares it: the bits of its three floats, each with 0.0 added first,
// which makes -0.0 into 0.0. Two points without a NaN are equal when their keys are.
struct PointKey {
  uint32_t x, y, z;
  bool operator==(const PointKey&) const = default;
};

inline PointKey keyOf(Vec3f p) {
  auto bits = [](float f) {
    f += 0.0f;
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
  };
  return {bits(p.x), bits(p.y), bits(p.z)};
}

// What the table keeps of each point beside its coordinates: its key, and the first edge whose
// lower point it is (NONE while none), which the edge search reads next.
struct PointRec {
  PointKey key;
  int32_t chain;
};

AccVector<EdgeRec> edges;     // the edge records, in the order of their first use
AccVector<Vec3f> points;      // the distinct points, in the order of their first use
AccVector<PointRec> recs;     // of each point

// The point table: the index of a point in each used slot, NONE in an empty one; small (four
// bytes a slot, at most three in four used), so that it stays in the nearest caches.
int32_t* slots = nullptr;
uint32_t mask = 0;            // slots - 1; the slot count is a power of two
int shift = 64;               // 64 - log2 (slots)
int32_t inTable = 0;          // points in the table

bool linear = false;

// The first slot of a key: multiplicative hashing, whose top bits depend on every bit of what
// is multiplied (the low ones do not: coordinates of a grid share their low bits).
inline uint32_t firstSlot(PointKey k) {
  const uint64_t h = (static_cast<uint64_t>(k.x) << 32 | k.y) * 0x9E3779B97F4A7C15ull ^ k.z * 0xC2B2AE3D27D4EB4Full;
  return static_cast<uint32_t>(h >> shift);
}

void makeSlots(uint32_t size) {
  slots = static_cast<int32_t*>(getLBytes(sizeof(int32_t) * static_cast<uint64_t>(size)));
  for (uint32_t k = 0; k < size; ++k) slots[k] = NONE;
  mask = size - 1;
  shift = 64;
  for (uint32_t n = size; n > 1; n >>= 1) --shift;
}

inline bool tableFull() { return 4 * inTable > 3 * static_cast<int32_t>(mask); }

// A table of twice the slots, with every point of the old one.
void growSlots() {
  int32_t* old = slots;
  const uint32_t size = 2 * (mask + 1);
  makeSlots(size);
  for (uint32_t k = 0; k < size / 2; ++k) {
    if (old[k] == NONE) continue;
    uint32_t j = firstSlot(recs.items[old[k]].key);
    while (slots[j] != NONE) j = (j + 1) & mask;
    slots[j] = old[k];
  }
  freeBytes(old);
}

inline int32_t appendPoint(Vec3f p, PointKey key) {
  if (points.count == points.cap) {
    points.reserve(points.cap > 0 ? 2 * points.cap : 16);
    recs.reserve(points.cap);
  }
  recs.items[recs.count++] = {key, NONE};
  points.items[points.count] = p;
  return points.count++;
}

// The index of point p (no NaN in it; key its key), added when new; old says whether it was
// there.
inline int32_t findPoint(Vec3f p, PointKey key, bool* old) {
  for (uint32_t k = firstSlot(key);; k = (k + 1) & mask) {
    const int32_t i = slots[k];
    if (i == NONE) {
      *old = false;
      slots[k] = appendPoint(p, key);
      ++inTable;
      if (tableFull()) growSlots();
      return points.count - 1;
    }
    if (recs.items[i].key == key) {
      *old = true;
      return i;
    }
  }
}

// The search in order that the table stands in for.
int32_t pointInOrder(Vec3f p) {
  for (int32_t i = 0; i < points.count; ++i)
    if (vequal(points.items[i], p)) return i;
  return NONE;
}

int32_t edgeInOrder(int16_t light, int16_t attr, int32_t a, int32_t b) {
  for (int32_t i = 0; i < edges.count; ++i) {
    const EdgeRec& e = edges.items[i];
    if (e.light == light && e.attr == attr && ((e.a == a && e.b == b) || (e.a == b && e.b == a))) return i;
  }
  return NONE;
}

// The record of the edge between points a and b (either way) for light and attribute, or NONE:
// a walk along the chain of the lower point, every edge of which has that point at one end.
inline int32_t edgeInChain(int16_t light, int16_t attr, int32_t a, int32_t b) {
  const int32_t lo = a < b ? a : b, hi = a < b ? b : a;
  for (int32_t i = recs.items[lo].chain; i != NONE;) {
    const EdgeRec& e = edges.items[i];
    if ((e.a == hi || e.b == hi) && e.light == light && e.attr == attr) return i;
    i = e.next;
  }
  return NONE;
}

// Records a use of the edge from point a to point b; aOld and bOld say whether each was there
// before its lookup. An edge with a new end point cannot have a record yet. Otherwise the
// record is unique: a second one is only ever made when the search found none.
inline void useEdge(int32_t a, int32_t b, bool aOld, bool bOld, int16_t attr, int16_t light) {
  if (aOld && bOld) {
    const int32_t i = linear ? edgeInOrder(light, attr, a, b) : edgeInChain(light, attr, a, b);
    if (i != NONE) {
      EdgeRec& e = edges.items[i];
      e.count += e.a == a ? 1 : -1;
      return;
    }
  }
  if (edges.count == edges.cap) edges.reserve(edges.cap > 0 ? 2 * edges.cap : 16);
  const int32_t lo = a < b ? a : b;
  const int32_t i = edges.count++;
  edges.items[i] = EdgeRec{light, attr, 1, a, b, recs.items[lo].chain};
  recs.items[lo].chain = i;
}

// The light number of the polygons of one attribute, looked up again only when the attribute
// changes.
struct LightOfAttr {
  bool have = false;
  int attr = 0;
  int16_t light = 0;
  bool get(AttrList* al, int a, int16_t* out) {
    if (!have || a != attr) {
      if (!shaderLightNumber(getDescByIndex(al, nullptr, a), &light, "mkEdgeList")) return false;
      have = true;
      attr = a;
    }
    *out = light;
    return true;
  }
};

// Every edge of every polygon with both its points looked up for each edge: the table's
// reference.
int edgesByUse(PolyList* cap) {
  const float* values = vertFloats(cap->vertList);
  const int stride = cap->vertList->numVars;
  LightOfAttr lights;
  for (int j = 0; j < cap->numPolys; ++j) {
    const PolyDesc& d = cap->polys[j];
    int16_t light;
    if (!lights.get(cap->attrList, d.attrIdx, &light)) return 1;
    for (int k = 1; k < d.numVerts; ++k) {
      const float* p = values + static_cast<int64_t>(polyVertex(cap, d, k - 1)) * stride;
      const float* q = values + static_cast<int64_t>(polyVertex(cap, d, k)) * stride;
      addedge(vertPos(p), vertPos(q), d.attrIdx, light);
    }
  }
  return 0;
}

// The same table with each corner looked up once. Between the lookups of the reference that
// are left out, the table only grows, so each would have found its point, and found it there:
// a corner looked up for one edge serves the next (equal values are one point), the closing
// vertex of a polygon is its first corner when the two are equal, and in an indexed list a
// vertex serves every polygon that uses it. Looking up all corners of a polygon before its edges
// adds the points in the reference's order, since edges add no points. A point with a NaN
// equals none, itself included: it is looked up (added) at every use, as the reference does.
struct CornerWalk {
  const float* values;
  int stride;
  const int16_t* vertNums;  // indexed lists; null for a simple one
  int32_t* known;           // indexed lists: the point of each vertex, NONE while not looked up

  int vertexOf(const PolyDesc& d, int k) const { return vertNums ? vertNums[d.firstVert + k] : d.firstVert + k; }
  Vec3f at(int v) const { return vertPos(values + static_cast<int64_t>(v) * stride); }

  // The point of vertex v at p; old says whether it was there before.
  int32_t pointOf(int v, Vec3f p, bool* old) {
    if (known && known[v] != NONE) {
      *old = true;
      return known[v];
    }
    const int32_t i = addVertex(p, old);
    if (known && vequal(p, p)) known[v] = i;
    return i;
  }

  // A closed polygon of up to CORNERS corners, none with a NaN, no two in a row equal, its last
  // vertex its first: each corner looked up, then each edge used. False, with nothing done,
  // for any other polygon.
  static constexpr int CORNERS = 16;
  bool closed(const PolyDesc& d, int16_t light) {
    const int m = d.numVerts - 1;  // corners
    if (m < 2 || m > CORNERS) return false;
    int v[CORNERS + 1];
    Vec3f p[CORNERS + 1];
    PointKey key[CORNERS + 1];
    // A NaN anywhere makes the sum of all coordinates NaN (so may infinities of both signs,
    // which then take the other way for nothing).
    float sum = 0.0f;
    bool plain = true;
    for (int k = 0; k <= m; ++k) {
      v[k] = vertexOf(d, k);
      p[k] = at(v[k]);
      sum += p[k].x + p[k].y + p[k].z;
      key[k] = keyOf(p[k]);
      plain = plain && (k == 0 || !(key[k] == key[k - 1]));
    }
    if (!plain || !(key[m] == key[0]) || sum != sum) return false;
    int32_t idx[CORNERS];
    bool old[CORNERS];
    for (int k = 0; k < m; ++k) {
      if (known && known[v[k]] != NONE) {
        idx[k] = known[v[k]];
        old[k] = true;
        continue;
      }
      idx[k] = findPoint(p[k], key[k], &old[k]);
      if (known) known[v[k]] = idx[k];
    }
    // Each corner's second lookup, for the edge that leaves it, finds it.
    useEdge(idx[0], idx[1], old[0], old[1], d.attrIdx, light);
    for (int k = 1; k < m; ++k) useEdge(idx[k], idx[k + 1 < m ? k + 1 : 0], true, k + 1 < m ? old[k + 1] : true, d.attrIdx, light);
    return true;
  }

  // Any polygon, edge by edge.
  void open(const PolyDesc& d, int16_t light) {
    const int n = d.numVerts;
    if (n < 2) return;
    int32_t prev = NONE, first = NONE;  // the points of corner k - 1 and of corner 0, when known
    int v = vertexOf(d, 0);
    Vec3f p = at(v);
    const Vec3f p0 = p;
    for (int k = 1; k < n; ++k) {
      const int w = vertexOf(d, k);
      const Vec3f q = at(w);
      if (vequal(p, q)) {
        // Not recorded; q is p's point (prev stays).
        v = w;
        p = q;
        continue;
      }
      bool aOld = true, bOld = true;
      const int32_t a = prev != NONE ? prev : pointOf(v, p, &aOld);
      if (k == 1) first = a;
      const int32_t b = k == n - 1 && first != NONE && vequal(q, p0) ? first : pointOf(w, q, &bOld);
      useEdge(a, b, aOld, bOld, d.attrIdx, light);
      prev = vequal(q, q) ? b : NONE;
      v = w;
      p = q;
    }
  }
};

int edgesByCorner(PolyList* cap) {
  const bool indexed = cap->type == PL_INDEXED;
  const int numVerts = cap->vertList->numVerts;
  CornerWalk walk{vertFloats(cap->vertList), cap->vertList->numVars,
                  indexed ? static_cast<IndexPolys*>(cap)->vertNums : nullptr, nullptr};
  if (indexed) {
    walk.known = static_cast<int32_t*>(getLBytes(sizeof(int32_t) * (static_cast<uint64_t>(numVerts) + 1)));
    for (int v = 0; v < numVerts; ++v) walk.known[v] = NONE;
  }
  LightOfAttr lights;
  int bad = 0;
  for (int j = 0; j < cap->numPolys; ++j) {
    const PolyDesc& d = cap->polys[j];
    int16_t light;
    if (!lights.get(cap->attrList, d.attrIdx, &light)) {
      bad = 1;
      break;
    }
    if (!walk.closed(d, light)) walk.open(d, light);
  }
  if (walk.known) freeBytes(walk.known);
  return bad;
}

}  // namespace

void beginEdgeList(int32_t edgeUses) {
  freeEdgeList();
  // A closed surface of triangles has half as many edges as edge uses and a sixth as many
  // points; a strip cut from one, as a list of a few hundred triangles is, up to a third as
  // many: room for a little more than that, and the tables grow when a list has more (tables
  // sized for the bound, a record and two points a use, would be mostly empty, and their slots
  // scattered over more memory than the caches hold).
  const int32_t uses = edgeUses > 64 ? edgeUses : 64;
  const int32_t edgeRoom = uses / 2 + uses / 16, pointRoom = uses / 3;
  edges.reserve(edgeRoom);
  points.reserve(pointRoom);
  recs.reserve(pointRoom);
  uint32_t size = 16;
  while (3 * size < 4u * static_cast<uint32_t>(pointRoom)) size <<= 1;
  makeSlots(size);
  inTable = 0;
}

int32_t addVertex(Vec3f p, bool* existed) {
  // A point with a NaN equals none: never looked up, never in the table.
  if (!vequal(p, p)) {
    *existed = false;
    return appendPoint(p, keyOf(p));
  }
  if (linear) {
    const int32_t i = pointInOrder(p);
    *existed = i != NONE;
    return i != NONE ? i : appendPoint(p, keyOf(p));
  }
  return findPoint(p, keyOf(p), existed);
}

void addedge(Vec3f p, Vec3f q, int16_t attr, int16_t light) {
  if (vequal(p, q)) return;
  bool pOld, qOld;
  const int32_t a = addVertex(p, &pOld);
  const int32_t b = addVertex(q, &qOld);
  useEdge(a, b, pOld, qOld, attr, light);
}

int mkEdgeList(PolyList* cap) {
  int64_t uses = 0;
  for (int j = 0; j < cap->numPolys; ++j)
    if (cap->polys[j].numVerts > 1) uses += cap->polys[j].numVerts - 1;
  // Sized for the whole list, up to a bound past which the table grows as it fills.
  beginEdgeList(uses < (1 << 20) ? static_cast<int32_t>(uses) : (1 << 20));
  return linear ? edgesByUse(cap) : edgesByCorner(cap);
}

const EdgeRec* edgeRecords(int32_t* count) {
  *count = edges.count;
  return edges.items;
}

const Vec3f* edgePoints(int32_t* count) {
  *count = points.count;
  return points.items;
}

void freeEdgeList() {
  edges.release();
  points.release();
  recs.release();
  if (slots) freeBytes(slots);
  slots = nullptr;
  mask = 0;
  inTable = 0;
}

void useLinearEdgeSearch(bool on) { linear = on; }
