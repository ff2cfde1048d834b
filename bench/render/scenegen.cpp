// pac2pic's inputs: a ground plane under a grid of n x n cubes, lit by a directional and a
// positional light, as a scene packet file written with the scene library's own writers.
//   scenegen n outPacFile
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "packet/Stream.h"
#include "runtime/runtimeLib.h"
#include "scene/SceneSample.h"
#include "scene/sceneLib.h"

namespace {

// One flat face: the corner c, the edges u and w (counterclockwise seen from the normal's side)
// and the normal, as a closed polygon of 5 vertices of 6 values.
float* putFace(float* v, const float c[3], const float u[3], const float w[3], const float n[3]) {
  const float s[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  Vec3f corners[4];
  for (int k = 0; k < 4; ++k)
    corners[k] = {c[0] + s[k][0] * u[0] + s[k][1] * w[0], c[1] + s[k][0] * u[1] + s[k][1] * w[1],
                  c[2] + s[k][0] * u[2] + s[k][1] * w[2]};
  return putClosedFace(v, corners, 4, {n[0], n[1], n[2]});
}

void writeGroup(Stream* out, const uint8_t color[4], int faces, float* (*fill)(float*, int, void*), void* arg) {
  AttrList* al = takeObj(newAttrList(1, 0, 0));
  AttrDesc* sd = getDefaultSD(SHADER_GOURAUD);
  setSdColor(sd, color);
  al->entries[0].desc = sd;
  VertList* vl = takeObj(newVertList(5 * faces, VERT_VARS, 4, VL_FLOAT, 0));
  fill(vertFloats(vl), faces, arg);
  SimplePolys* pl = takeObj(newSimplePolys(faces, faces, 0));
  for (int i = 0; i < faces; ++i) pl->polys[i] = PolyDesc{static_cast<int16_t>(i), 0, 5, static_cast<int16_t>(5 * i)};
  bindListsToPL(pl, al, vl, nullptr);
  if (putPLPac(out, pl, 0)) {
    fprintf(stderr, "scenegen: write error\n");
    exit(1);
  }
  dropObj(pl);
  dropObj(vl);
  dropObj(al);
}

float* fillGround(float* v, int, void*) {
  const float c[3] = {-3000, -200, 400}, u[3] = {0, 0, 6000}, w[3] = {6000, 0, 0}, n[3] = {0, 1, 0};
  return putFace(v, c, u, w, n);
}

// The cubes of one row of the grid: row r of n, each of side 2000 / (2n), spread over x -1000
// to 1000 and z 1000 to 3000.
struct Row {
  int n, r;
};
float* fillRow(float* v, int, void* arg) {
  const Row& row = *static_cast<Row*>(arg);
  const float cell = 2000.0f / static_cast<float>(row.n), side = cell / 2;
  for (int i = 0; i < row.n; ++i) {
    const float x = -1000 + cell * static_cast<float>(i) + side / 2, y = -150, z = 1000 + cell * static_cast<float>(row.r) + side / 2;
    const float a = side;
    // Corners and edges of the six faces, normals outward.
    const float f[6][4][3] = {
        {{x + a, y, z}, {0, a, 0}, {0, 0, a}, {1, 0, 0}},   {{x, y, z}, {0, 0, a}, {0, a, 0}, {-1, 0, 0}},
        {{x, y + a, z}, {0, 0, a}, {a, 0, 0}, {0, 1, 0}},   {{x, y, z}, {a, 0, 0}, {0, 0, a}, {0, -1, 0}},
        {{x, y, z + a}, {a, 0, 0}, {0, a, 0}, {0, 0, 1}},   {{x, y, z}, {0, a, 0}, {a, 0, 0}, {0, 0, -1}},
    };
    for (const auto& face : f) v = putFace(v, face[0], face[1], face[2], face[3]);
  }
  return v;
}

void writeLights(Stream* out) {
  const SampleLightAttr attrs[] = {{{255, 230, 200, 0}, 0.8f}, {{150, 170, 255, 0}, 0.6f}};
  const SampleLight lights[] = {{0, {-0.4f, 1, 0.3f}, 0}, {1, {400, 600, 800}, 1}};
  LightList* ll = takeObj(newSampleLightList(attrs, 2, lights, 2));
  if (putLLPac(out, ll, 0, 0)) {
    fprintf(stderr, "scenegen: write error\n");
    exit(1);
  }
  dropObj(ll);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || atoi(argv[1]) < 1 || atoi(argv[1]) > 64) {
    fprintf(stderr, "usage: scenegen n outPacFile   (n x n cubes, n from 1 to 64)\n");
    return 90;
  }
  setProgram(PROGRAM_32BIT, nullptr);
  const int n = atoi(argv[1]);
  int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Stream* out = fd < 0 ? nullptr : fOpenStream(fd, 4096, STREAM_WRITE);
  if (!out) {
    fprintf(stderr, "scenegen: cannot create %s\n", argv[2]);
    return 11;
  }
  takeObj(out);
  initPutAL();
  putAllAL();
  initPutVL();
  putAllVL();
  writeLights(out);
  const uint8_t ground[4] = {230, 230, 210, 255}, cubes[4] = {200, 70, 50, 255};
  writeGroup(out, ground, 1, fillGround, nullptr);
  for (int r = 0; r < n; ++r) {
    Row row{n, r};
    writeGroup(out, cubes, 6 * n, fillRow, &row);
  }
  freePutAL();
  freePutVL();
  if (flushStream(out)) {
    fprintf(stderr, "scenegen: write error\n");
    return 14;
  }
  dropObj(out);
  return 0;
}
