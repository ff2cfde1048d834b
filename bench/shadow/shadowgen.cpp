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
#include "scene/SceneSample.h"
#include "scene/sceneLib.h"

namespace {

struct Tri {
  Vec3f c[3];
  Vec3f n;
};

// A triangle wound counterclockwise seen from the side out points to, with its unit normal.
Tri facing(Vec3f a, Vec3f b, Vec3f c, Vec3f out) {
  Tri t{{a, b, c}, {}};
  t.n = turnToward(t.c, 3, out);
  return t;
}

// A sphere of latitude rows and twice as many longitude columns, each cell two triangles.
void sphere(std::vector<Tri>* tris, int rows, Vec3f c, float r) {
  const int cols = 2 * rows;
  auto at = [&](int i, int j) {
    double lat = M_PI * (double(i) / rows - 0.5), lon = 2 * M_PI * double(j) / cols;
    return Vec3f{c.x + float(r * std::cos(lat) * std::cos(lon)), c.y + float(r * std::sin(lat)),
             c.z + float(r * std::cos(lat) * std::sin(lon))};
  };
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      Vec3f a = at(i, j), b = at(i, j + 1), d = at(i + 1, j + 1), e = at(i + 1, j);
      Vec3f mid{(a.x + d.x) / 2 - c.x, (a.y + d.y) / 2 - c.y, (a.z + d.z) / 2 - c.z};
      tris->push_back(facing(a, b, d, mid));
      tris->push_back(facing(a, d, e, mid));
    }
}

// A square grid of cells in the plane y = y0, each cell two triangles facing up.
void ground(std::vector<Tri>* tris, int cells, float y0, float x0, float z0, float size) {
  const float step = size / cells;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      Vec3f a{x0 + j * step, y0, z0 + i * step}, b{x0 + (j + 1) * step, y0, z0 + i * step};
      Vec3f d{x0 + (j + 1) * step, y0, z0 + (i + 1) * step}, e{x0 + j * step, y0, z0 + (i + 1) * step};
      tris->push_back(facing(a, b, d, {0, 1, 0}));
      tris->push_back(facing(a, d, e, {0, 1, 0}));
    }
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
  const SampleLightAttr white{{255, 255, 255, 0}, 1.0f};
  const SampleLight lights[] = {{0, {0.3f, 1, -0.2f}, 0}, {1, {1000, 2500, 1000}, 0}};
  LightList* ll = takeObj(newSampleLightList(&white, 1, lights, 2));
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
    VertList* vl = takeObj(newVertList(4 * n, VERT_VARS, 4, VL_FLOAT, 0));
    SimplePolys* pl = takeObj(newSimplePolys(n, n, 0));
    float* v = vertFloats(vl);
    for (int k = 0; k < n; ++k) {
      const Tri& t = tris[first + size_t(k)];
      v = putClosedFace(v, t.c, 3, t.n);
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
  printf("%zu triangles in lists of %d\n", tris.size(), perList);
  return 0;
}
