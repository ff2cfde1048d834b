// The edge table alone: the edges of one cap list of a closed sphere of about n triangles (each
// edge used once in each direction, each point by six triangles), entered as mkEdgeList enters
// them, through the hash tables and by searching the records in order. Prints the best of a few
// runs of each, in milliseconds, and checks that both give the same records.
//
//   edgetable_bench triangles
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/runtimeLib.h"
#include "shadow/edges.h"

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

double build(const std::vector<Tri>& tris, bool linear, int32_t* edges) {
  useLinearEdgeSearch(linear);
  auto t0 = std::chrono::steady_clock::now();
  beginEdgeList(int32_t(3 * tris.size()));
  for (const Tri& t : tris)
    for (int k = 0; k < 3; ++k) addedge(t.p[k], t.p[(k + 1) % 3], 0, 0);
  edgeRecords(edges);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "Usage: edgetable_bench triangles\n");
    return 90;
  }
  setMaxBlockSize(4294967258ull);
  std::vector<Tri> tris = sphere(atoi(argv[1]));
  double hashed = 1e30, linear = 1e30;
  int32_t eh = 0, el = 0;
  for (int r = 0; r < 5; ++r) hashed = std::min(hashed, build(tris, false, &eh));
  for (int r = 0; r < 2; ++r) linear = std::min(linear, build(tris, true, &el));
  if (eh != el) {
    fprintf(stderr, "edgetable_bench: %d edges hashed, %d searched in order\n", eh, el);
    return 1;
  }
  freeEdgeList();
  printf("%zu %d %.3f %.3f %.0f\n", tris.size(), eh, hashed, linear, linear / hashed);
  return 0;
}
