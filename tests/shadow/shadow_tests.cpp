// The shadow library's parts that the program's output shows only in part: the edge table
// (its hash tables against the search in order, indices past 16 bits), the light directions,
// and the facing of polygons that have no centroid or a NaN test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/runtimeLib.h"
#include "scene/sceneLib.h"
#include "shadow/shadowLib.h"

namespace {

class ShadowLib : public ::testing::Test {
 protected:
  void SetUp() override {
    setMaxBlockSize(4294967258ull);
    initShadowRun();
    startBytes = byteCnt;
  }
  void TearDown() override {
    freeEdgeList();
    useLinearEdgeSearch(false);
    EXPECT_EQ(byteCnt, startBytes) << "accounted memory still held";
  }
  int32_t startBytes = 0;
};

struct Use {
  Vec3f p, q;
  int16_t attr, light;
};

struct Table {
  std::vector<EdgeRec> edges;
  std::vector<Vec3f> points;
};

Table build(const std::vector<Use>& uses, bool linear) {
  useLinearEdgeSearch(linear);
  beginEdgeList(4);  // small, so the tables grow on the way
  for (const Use& u : uses) addedge(u.p, u.q, u.attr, u.light);
  int32_t ne, np;
  const EdgeRec* e = edgeRecords(&ne);
  const Vec3f* p = edgePoints(&np);
  Table t{{e, e + ne}, {p, p + np}};
  freeEdgeList();
  return t;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

void expectSame(const Table& a, const Table& b) {
  ASSERT_EQ(a.edges.size(), b.edges.size());
  for (size_t i = 0; i < a.edges.size(); ++i) {
    const EdgeRec &x = a.edges[i], &y = b.edges[i];
    EXPECT_TRUE(x.light == y.light && x.count == y.count && x.attr == y.attr && x.a == y.a && x.b == y.b &&
                x.next == y.next)
        << i;
  }
  ASSERT_EQ(a.points.size(), b.points.size());
  for (size_t i = 0; i < a.points.size(); ++i)
    EXPECT_TRUE(sameBits(a.points[i].x, b.points[i].x) && sameBits(a.points[i].y, b.points[i].y) &&
                sameBits(a.points[i].z, b.points[i].z))
        << i;
}

// Edges among a few points of a small grid (so that edges meet again both ways), two lights and
// two attributes, -0.0 beside 0.0 and some NaN points: the hash tables give the records and
// points that a search in order gives, in the same order.
TEST_F(ShadowLib, HashedEdgesEqualTheSearchInOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  auto point = [&]() -> Vec3f {
    uint32_t r = next();
    float x = float(r % 4), y = float(r / 4 % 3);
    if (r % 23 == 0) return {nan, y, 0};
    return {x == 0 && r % 2 ? -0.0f : x, y, r % 7 == 0 ? -0.0f : 0.0f};
  };
  std::vector<Use> uses;
  for (int i = 0; i < 5000; ++i) uses.push_back({point(), point(), int16_t(next() % 2), int16_t(next() % 2)});
  Table hashed = build(uses, false), linear = build(uses, true);
  expectSame(hashed, linear);
  // Some edges cancelled, some did not; -0.0 met 0.0.
  int zero = 0;
  for (const EdgeRec& e : hashed.edges) zero += e.count == 0;
  EXPECT_GT(zero, 0);
  EXPECT_LT(size_t(zero), hashed.edges.size());
}

// Cap lists of random polygons over a few points (closed and open, from 1 to 20 vertices,
// repeated corners, spikes that go back along an edge, -0.0 beside 0.0, NaN corners; an indexed
// list's vertices sharing values), under two lights: mkEdgeList, which looks each corner up
// once, gives the records and points of looking up both ends of every edge in order.
TEST_F(ShadowLib, CornerLookupsGiveTheTableOfEveryEdge) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  uint32_t seed = 777;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  const int poolSize = 40;
  std::vector<Vec3f> pool;
  for (int i = 0; i < poolSize; ++i) {
    uint32_t r = next();
    float x = float(r % 4), y = float(r / 4 % 3);
    pool.push_back(r % 8 == 0 ? Vec3f{nan, y, 0} : Vec3f{x == 0 && r % 2 ? -0.0f : x, y, r % 5 == 0 ? -0.0f : 0.0f});
  }
  AttrList* al = takeObj(newAttrList(2, 0, 0));
  for (int i = 0; i < 2; ++i) {
    al->entries[i].desc = getDefaultSD(SHADER_SHADOW);
    setSdSp(al->entries[i].desc, int16_t(i));
  }
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "simple");
    // Polygons as lists of pool points (indexed: of pool vertices).
    std::vector<std::vector<int>> polys;
    int vertexUses = 0;
    for (int j = 0; j < 400; ++j) {
      const int corners = 1 + int(next() % 12 == 0 ? 16 + next() % 4 : next() % 5);
      std::vector<int> c;
      for (int k = 0; k < corners; ++k) {
        const uint32_t r = next();
        if (k > 0 && r % 9 == 0) c.push_back(c.back());              // the same corner again
        else if (k > 1 && r % 11 == 0) c.push_back(c[size_t(k - 2)]);  // back along the last edge
        else c.push_back(int(r % poolSize));
      }
      if (next() % 6 != 0) c.push_back(c[0]);  // most close
      vertexUses += int(c.size());
      polys.push_back(c);
    }
    VertList* vl = newVertList(indexed ? poolSize : vertexUses, 6, 4, VL_FLOAT, 0);
    float* v = vertFloats(vl);
    PolyList* cap;
    if (indexed) {
      for (int i = 0; i < poolSize; ++i) setVert(v + 6 * i, pool[size_t(i)], Vec3f{0, 0, 1});
      IndexPolys* ip = newIndexPolys(int(polys.size()), vertexUses, 0, 0);
      int n = 0;
      for (size_t j = 0; j < polys.size(); ++j) {
        ip->polys[j] = {int16_t(j), int16_t(j % 3 == 0), int16_t(polys[j].size()), int16_t(n)};
        for (int c : polys[j]) ip->vertNums[n++] = int16_t(c);
      }
      cap = ip;
    } else {
      SimplePolys* sp = newSimplePolys(int(polys.size()), 0, 0);
      int n = 0;
      for (size_t j = 0; j < polys.size(); ++j) {
        sp->polys[j] = {int16_t(j), int16_t(j % 3 == 0), int16_t(polys[j].size()), int16_t(n)};
        for (int c : polys[j]) setVert(v + 6 * n++, pool[size_t(c)], Vec3f{0, 0, 1});
      }
      cap = sp;
    }
    takeObj(cap);
    ASSERT_EQ(bindListsToPL(cap, al, vl, nullptr), 0);
    Table t[2];
    for (bool linear : {false, true}) {
      useLinearEdgeSearch(linear);
      ASSERT_EQ(mkEdgeList(cap), 0);
      int32_t ne, np;
      const EdgeRec* e = edgeRecords(&ne);
      const Vec3f* p = edgePoints(&np);
      t[linear] = Table{{e, e + ne}, {p, p + np}};
      freeEdgeList();
    }
    expectSame(t[0], t[1]);
    int zero = 0;
    for (const EdgeRec& e : t[0].edges) zero += e.count == 0;
    EXPECT_GT(zero, 0);
    dropObj(cap);
  }
  dropObj(al);
}

// A square run both ways cancels; a degenerate edge is not recorded; a NaN point equals none,
// itself included.
TEST_F(ShadowLib, EdgeCounts) {
  const Vec3f a{0, 0, 0}, b{1, 0, 0}, nanPoint{std::numeric_limits<float>::quiet_NaN(), 0, 0};
  Table t = build({{a, b, 0, 0}, {b, a, 0, 0}, {a, b, 0, 0}, {a, b, 1, 0}, {a, a, 0, 0}, {nanPoint, a, 0, 0},
                   {nanPoint, a, 0, 0}, {Vec3f{-0.0f, 0, -0.0f}, b, 0, 0}},
                  false);
  ASSERT_EQ(t.edges.size(), 4u);
  EXPECT_EQ(t.edges[0].count, 2);  // a to b twice, b to a once, and -0.0 to b once more
  EXPECT_EQ(t.edges[1].attr, 1);
  EXPECT_EQ(t.edges[2].a, 2);  // each NaN use a new point and a new edge
  EXPECT_EQ(t.edges[3].a, 3);
  EXPECT_EQ(t.points.size(), 4u);
}

// More than 65535 edges and 65536 points: indices past 16 bits name the right points.
TEST_F(ShadowLib, EdgeTablePast16Bits) {
  beginEdgeList(16);
  const int n = 70000;
  for (int i = 0; i < n; ++i) addedge({float(i), 0, 0}, {float(i), 1, 0}, 0, 0);
  addedge({float(n - 1), 1, 0}, {float(n - 1), 0, 0}, 0, 0);  // cancels the last
  int32_t ne, np;
  const EdgeRec* e = edgeRecords(&ne);
  const Vec3f* p = edgePoints(&np);
  ASSERT_EQ(ne, n);
  ASSERT_EQ(np, 2 * n);
  EXPECT_EQ(e[n - 1].count, 0);
  EXPECT_EQ(e[n - 2].a, 2 * (n - 2));
  EXPECT_EQ(p[e[n - 2].b].x, float(n - 2));
  EXPECT_EQ(p[e[n - 2].b].y, 1.0f);
}

TEST_F(ShadowLib, LightDirections) {
  const ShadowLight positional{1, {0, 0, 10}}, directional{0, {1, 1, -1}};
  struct Case {
    const ShadowLight* light;
    Vec3f p, want;
  };
  for (const Case& c : {Case{&positional, {0, 0, 4}, {0, 0, 1}}, Case{&positional, {0, 0, 10}, {0, 0, 0}},
                        Case{&positional, {3, 4, 10}, {-0.6f, -0.8f, 0}}, Case{&directional, {5, 6, 7}, {1, 1, -1}}}) {
    Vec3f d = getLightDir(c.light, c.p);
    EXPECT_TRUE(d.x == c.want.x && d.y == c.want.y && d.z == c.want.z) << d.x << " " << d.y << " " << d.z;
  }
}

// A working list of a polygon of one vertex (no centroid), one with a NaN vertex, and one that
// faces the viewer: the first two face away, and every attribute a polygon uses has its entry.
TEST_F(ShadowLib, FacingWithoutACentroid) {
  {
    PolyList* w = takeObj(newSimplePolys(3, 0, 0));
    VertList* vl = newVertList(11, 6, 4, VL_FLOAT, 0);
    float* v = vertFloats(vl);
    for (int i = 0; i < 11 * 6; ++i) v[i] = 0;
    // Polygon 1: a square at z = 5 with its normal +z, a NaN in its x; polygon 2: the same at
    // z = -5, facing the viewer.
    for (int k = 0; k < 5; ++k) {
      float* a = v + 6 * (1 + k);
      float* b = v + 6 * (6 + k);
      a[VX] = b[VX] = float(k % 2);
      a[VY] = b[VY] = float(k / 2 % 2);
      a[VZ] = 5;
      b[VZ] = -5;
      a[VNZ] = b[VNZ] = 1;
    }
    v[6 * 2 + VX] = std::numeric_limits<float>::quiet_NaN();
    AttrList* al = newAttrList(3, 0, 0);
    for (int i = 0; i < 3; ++i) {
      al->entries[i].desc = getDefaultSD(6);
      setSdSp(al->entries[i].desc, int16_t(i));
    }
    ASSERT_EQ(bindListsToPL(w, al, vl, nullptr), 0);
    w->polys[0] = {0, 0, 1, 0};
    w->polys[1] = {1, 1, 5, 1};
    w->polys[2] = {2, 2, 5, 6};
    PolyList* s = shddirpl(w);
    ASSERT_EQ(s->attrList->numAttrs, 3);
    for (int j = 0; j < 3; ++j) {
      const AttrDesc* d = getDescByIndex(s->attrList, nullptr, s->polys[j].attrIdx);
      EXPECT_EQ(sdSp(d), j);
      EXPECT_EQ(sdShaderFlags(d), j < 2 ? SD_SHADOW_BACKFACE : 0) << j;
    }
    dropObj(s);
    dropObj(w);
  }
}

}  // namespace
