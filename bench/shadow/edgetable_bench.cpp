// The edge table alone: mkEdgeList on one cap list of about n triangles (a simple list of closed
// triangles, four vertices each, as umbragen's cap files hold them), through the tables and by
// the search in order. The list is a closed sphere (each edge used once in each direction, each
// point by six triangles) or a square piece of the benchmark's ground grid (open at its border,
// its coordinates multiples of one step). Prints the triangles, the edges, the best of a few runs
// of each in milliseconds and their ratio, and checks that both give the same records and points.
//
//   edgetable_bench triangles [sphere|grid]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/runtimeLib.h"
#include "scene/sceneLib.h"
#include "shadow/shadowLib.h"

namespace {

struct Tri {
  Vec3f p[3];
};

std::vector<Tri> sphere(int triangles) {
  const int rows = std::max(2, int(std::lround(std::sqrt(triangles / 4.0)))), cols = 2 * rows;
  auto at = [&](int i, int j) {
    if (i == 0) return Vec3f{0, -1, 0};
    if (i == rows) return Vec3f{0, 1, 0};
    double lat = M_PI * (double(i) / rows - 0.5), lon = 2 * M_PI * double(j % cols) / cols;
    return Vec3f{float(std::cos(lat) * std::cos(lon)), float(std::sin(lat)), float(std::cos(lat) * std::sin(lon))};
  };
  std::vector<Tri> t;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      t.push_back({{at(i, j), at(i + 1, j + 1), at(i, j + 1)}});
      t.push_back({{at(i, j), at(i + 1, j), at(i + 1, j + 1)}});
    }
  return t;
}

std::vector<Tri> grid(int triangles) {
  const int cells = std::max(1, int(std::lround(std::sqrt(triangles / 2.0))));
  const float step = 12.0f;
  std::vector<Tri> t;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      const Vec3f a{-3000 + j * step, -600, 500 + i * step}, b{-3000 + (j + 1) * step, -600, 500 + i * step};
      const Vec3f d{-3000 + (j + 1) * step, -600, 500 + (i + 1) * step}, e{-3000 + j * step, -600, 500 + (i + 1) * step};
      t.push_back({{a, d, b}});
      t.push_back({{a, e, d}});
    }
  return t;
}

// The cap list: one closed polygon of four vertices a triangle, under a shadow shader of light 0.
PolyList* capList(const std::vector<Tri>& tris) {
  const int n = int(tris.size());
  PolyList* cap = takeObj(newSimplePolys(n, n, 0));
  VertList* vl = newVertList(4 * n, 6, 4, VL_FLOAT, 0);
  float* v = vertFloats(vl);
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < 4; ++k) setVert(v + 6 * (4 * j + k), tris[size_t(j)].p[k % 3], Vec3f{0, 0, 1});
  AttrList* al = newAttrList(1, 0, 0);
  al->entries[0].desc = getDefaultSD(SHADER_SHADOW);
  bindListsToPL(cap, al, vl, nullptr);
  for (int j = 0; j < n; ++j) cap->polys[j] = {int16_t(j), 0, 4, int16_t(4 * j)};
  return cap;
}

struct Result {
  std::vector<EdgeRec> edges;
  std::vector<Vec3f> points;
};

double build(PolyList* cap, bool linear, Result* r) {
  useLinearEdgeSearch(linear);
  auto t0 = std::chrono::steady_clock::now();
  if (mkEdgeList(cap)) exit(1);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  int32_t ne, np;
  const EdgeRec* e = edgeRecords(&ne);
  const Vec3f* p = edgePoints(&np);
  r->edges.assign(e, e + ne);
  r->points.assign(p, p + np);
  freeEdgeList();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const bool isGrid = argc == 3 && strcmp(argv[2], "grid") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !isGrid && strcmp(argv[2], "sphere") != 0)) {
    fprintf(stderr, "Usage: edgetable_bench triangles [sphere|grid]\n");
    return 90;
  }
  setMaxBlockSize(4294967258ull);
  initShadowRun();
  const std::vector<Tri> tris = isGrid ? grid(atoi(argv[1])) : sphere(atoi(argv[1]));
  if (4 * tris.size() > 32767) {
    fprintf(stderr, "edgetable_bench: %zu triangles, more than a cap list of 32767 vertices holds\n", tris.size());
    return 90;
  }
  PolyList* cap = capList(tris);
  double hashed = 1e30, linear = 1e30;
  Result rh, rl;
  for (int r = 0; r < 21; ++r) hashed = std::min(hashed, build(cap, false, &rh));
  for (int r = 0; r < 2; ++r) linear = std::min(linear, build(cap, true, &rl));
  const bool same = rh.edges.size() == rl.edges.size() && rh.points.size() == rl.points.size() &&
                    memcmp(rh.edges.data(), rl.edges.data(), rh.edges.size() * sizeof(EdgeRec)) == 0 &&
                    memcmp(rh.points.data(), rl.points.data(), rh.points.size() * sizeof(Vec3f)) == 0;
  if (!same) {
    fprintf(stderr, "edgetable_bench: the tables and the search in order give other records\n");
    return 1;
  }
  dropObj(cap);
  printf("%zu %zu %.3f %.3f %.0f\n", tris.size(), rh.edges.size(), hashed, linear, linear / hashed);
  return 0;
}
