// umbragen's benchmark scenes: a tessellated sphere over a ground grid, about half the triangles
// each, in simple polygon lists of a given number of closed triangles, lit by one directional and
// one positional light. Written through the scene library's writers.
//
//   shadowgen out.pac triangles perList
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "packet/packetLib.h"
#include "runtime/runtimeLib.h"
#include "scene/sceneLib.h"

namespace {

struct P {
  float x, y, z;
};
struct Tri {
  P a, b, c, n;
};

P sub(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A triangle wound counterclockwise seen from the side out points to, with its unit normal.
Tri facing(P a, P b, P c, P out) {
  P n = cross(sub(b, a), sub(c, a));
  if (dot(n, out) < 0) {
    std::swap(b, c);
    n = {-n.x, -n.y, -n.z};
  }
  float len = std::sqrt(dot(n, n));
  if (len > 0) n = {n.x / len, n.y / len, n.z / len};
  return {a, b, c, n};
}

// A sphere of latitude rows and twice as many longitude columns, each cell two triangles.
void sphere(std::vector<Tri>* tris, int rows, P c, float r) {
  const int cols = 2 * rows;
  auto at = [&](int i, int j) {
    double lat = M_PI * (double(i) / rows - 0.5), lon = 2 * M_PI * double(j) / cols;
    return P{c.x + float(r * std::cos(lat) * std::cos(lon)), c.y + float(r * std::sin(lat)),
             c.z + float(r * std::cos(lat) * std::sin(lon))};
  };
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      P a = at(i, j), b = at(i, j + 1), d = at(i + 1, j + 1), e = at(i + 1, j);
      P mid{(a.x + d.x) / 2 - c.x, (a.y + d.y) / 2 - c.y, (a.z + d.z) / 2 - c.z};
      tris->push_back(facing(a, b, d, mid));
      tris->push_back(facing(a, d, e, mid));
    }
}

// A square grid of cells in the plane y = y0, each cell two triangles facing up.
void ground(std::vector<Tri>* tris, int cells, float y0, float x0, float z0, float size) {
  const float step = size / cells;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      P a{x0 + j * step, y0, z0 + i * step}, b{x0 + (j + 1) * step, y0, z0 + i * step};
      P d{x0 + (j + 1) * step, y0, z0 + (i + 1) * step}, e{x0 + j * step, y0, z0 + (i + 1) * step};
      tris->push_back(facing(a, b, d, {0, 1, 0}));
      tris->push_back(facing(a, d, e, {0, 1, 0}));
    }
}

void put6(float* v, P p, P n) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = n.x;
  v[3] = n.y;
  v[4] = p.z;
  v[5] = n.z;
}

void fail(const char* what) {
  fprintf(stderr, "shadowgen: %s\n", what);
  exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "Usage: shadowgen out.pac triangles perList\n");
    return 90;
  }
  setMaxBlockSize(4294967258ull);
  const long total = atol(argv[2]);
  const int perList = atoi(argv[3]);
  if (total < 8 || perList < 1 || perList > 8191) fail("triangles at least 8, perList 1 to 8191");

  std::vector<Tri> tris;
  ground(&tris, std::max(1, int(std::lround(std::sqrt(total / 4.0)))), -600, -3000, 500, 6000);
  const size_t sphereFrom = tris.size();
  sphere(&tris, std::max(2, int(std::lround(std::sqrt(total / 8.0)))), {0, 0, 2500}, 500);

  int fd = ourCreat(argv[1]);
  if (fd < 0) fail("cannot create the output");
  Stream* out = fOpenStream(fd, STREAM_BUFSIZE, STREAM_WRITE);

  // The lights: a directional one from above and behind the viewer, a positional one above.
  AttrList* lal = takeObj(newAttrList(1, 0, 0));
  const uint8_t white[4] = {255, 255, 255, 0};
  lal->entries[0].desc = newLightAttrDesc(white, 1.0f, -1);
  VertList* lvl = takeObj(newVertList(2, 6, 4, VL_FLOAT, 0));
  put6(vertFloats(lvl), {0, 0, 0}, {0.3f, 1, -0.2f});
  put6(vertFloats(lvl) + 6, {1000, 2500, 1000}, {0, 0, 0});
  LightList* ll = takeObj(newLightList(2, 0, 0));
  bindListsToLL(ll, lal, lvl);
  ll->lights[0] = LightDesc{0, 1, 0, 0, 1, 0};
  ll->lights[1] = LightDesc{0, 1, 1, 0, 1, 1};
  putLLPac(out, ll, 0, 0);

  // One attribute list for all polygon lists: the ground opaque, the sphere half transparent.
  AttrList* al = takeObj(newAttrList(2, 0, 0));
  al->entries[0].desc = getDefaultSD(SHADER_GOURAUD);
  al->entries[1].desc = getDefaultSD(SHADER_PHONG);
  const uint8_t red[4] = {200, 40, 40, 128};
  setSdColor(al->entries[1].desc, red);
  putAttrListPac(out, al, 0);

  for (size_t first = 0; first < tris.size(); first += size_t(perList)) {
    const int n = int(std::min(tris.size() - first, size_t(perList)));
    VertList* vl = takeObj(newVertList(4 * n, 6, 4, VL_FLOAT, 0));
    SimplePolys* pl = takeObj(newSimplePolys(n, n, 0));
    float* v = vertFloats(vl);
    for (int k = 0; k < n; ++k) {
      const Tri& t = tris[first + size_t(k)];
      for (const P& p : {t.a, t.b, t.c, t.a}) put6(v, p, t.n), v += 6;
      pl->polys[k] = PolyDesc{int16_t(k), int16_t(first + size_t(k) >= sphereFrom ? 1 : 0), 4, int16_t(4 * k)};
    }
    if (putVertListPac(out, vl, 0) || putPolyListPac(out, pl, 0)) fail("cannot write the output");
    dropObj(pl);
    dropObj(vl);
  }
  alignDstStream(out);
  if (flushStream(out)) fail("cannot write the output");
  closeStream(out);
  close(fd);
  dropObj(al);
  dropObj(ll);
  dropObj(lvl);
  dropObj(lal);
  printf("%zu triangles in lists of %d\n", tris.size(), perList);
  return 0;
}
