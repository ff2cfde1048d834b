// mkscene: writes a small sample scene as a packet file, for trying umbragen on: a cube standing
// above a square ground plane, lit by one directional light from above and one positional light
// beside it. The cube is opaque (a grey shadow), the ground is a tinted, half-transparent shader.
#include <unistd.h>

#include <cmath>
#include <utility>

#include "packet/packetLib.h"
#include "runtime/runtimeLib.h"
#include "scene/sceneLib.h"

namespace {

struct P {
  float x, y, z;
};

P sub(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The scene stands in front of the viewer, in the coordinates umbragen and pac2pic work in: the
// eye at the origin looking along +z, y up. Its own numbers below put the ground in the plane
// y = 0 around the origin; seen from here it lies 4.5 below the eye, its middle 15 ahead.
constexpr P PLACE = {0, -4.5f, 15};
P placed(P p) { return {p.x + PLACE.x, p.y + PLACE.y, p.z + PLACE.z}; }

// A vertex of 6 floats: x, y, nx, ny, z, nz.
void put6(float* v, P p, P n) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = n.x;
  v[3] = n.y;
  v[4] = p.z;
  v[5] = n.z;
}

struct Quad {
  P c[4];
  P n;
  int16_t attr;
};

// A quadrilateral wound counterclockwise seen from the side out points to, with its unit normal.
Quad facing(P a, P b, P c, P d, P out, int16_t attr) {
  P n = cross(sub(b, a), sub(c, a));
  if (dot(n, out) < 0) {
    std::swap(b, d);
    n = {-n.x, -n.y, -n.z};
  }
  float len = std::sqrt(dot(n, n));
  return {{a, b, c, d}, {n.x / len, n.y / len, n.z / len}, attr};
}

void failWrite() {
  Error("mkscene: Error writing the output file\n");
  ourExit(EXIT_WRITE);
}

}  // namespace

constexpr ProgramInfo MKSCENE = {
    .name = "mkscene", .kind = PROGRAM_32BIT, .version = VERSION_SCENE,
    .usage = "Usage:   mkscene outPacFile\n",
    .required = 1, .files = {FILE_OUT}};

int main(int argc, char** argv) {
  startProgram(MKSCENE, argc, argv);
  while (nextOption()) unknownOption();
  const char* const* names = beginWork();

  int fd = creatFD(names[0], O_BINARY | PERM_RW);
  if (fd < 0) ourExit(EXIT_OPEN_OUT);
  Stream* out = takeObj(fOpenStream(fd, STREAM_BUFSIZE, STREAM_WRITE));

  // A camera whose near distance (1) lies between the eye and the scene; the default camera's
  // (384) would cut all of it away.
  Camera* cam = takeObj(getDefaultCamera());
  cam->near = 1;
  if (putCameraPac(out, cam, 0, 0)) failWrite();
  dropObj(cam);

  // The lights: directional (its direction toward the light in values 2, 3, 5) and positional
  // (its position in values 0, 1, 4).
  AttrList* lal = takeObj(newAttrList(1, 0, 0));
  const uint8_t white[4] = {255, 255, 255, 0};
  lal->entries[0].desc = newLightAttrDesc(white, 1.0f, -1);
  VertList* lvl = takeObj(newVertList(2, 6, 4, VL_FLOAT, 0));
  put6(vertFloats(lvl), {0, 0, 0}, {0.4f, 1, 0.3f});
  put6(vertFloats(lvl) + 6, placed({-6, 9, 2}), {0, 0, 0});
  LightList* ll = takeObj(newLightList(2, 0, 0));
  bindListsToLL(ll, lal, lvl);
  ll->lights[0] = LightDesc{0, 1, 0, 0, 1, 0};
  ll->lights[1] = LightDesc{0, 1, LIGHT_POSITIONAL, 0, 1, 1};
  if (putLLPac(out, ll, 0, 0)) failWrite();

  // The shaders: the ground half transparent and tinted, the cube opaque.
  AttrList* al = takeObj(newAttrList(2, 0, 0));
  al->entries[0].desc = getDefaultSD(SHADER_GOURAUD);
  const uint8_t sand[4] = {200, 180, 120, 128};
  setSdColor(al->entries[0].desc, sand);
  al->entries[1].desc = getDefaultSD(SHADER_PHONG);
  const uint8_t red[4] = {200, 40, 40, 255};
  setSdColor(al->entries[1].desc, red);
  if (putAttrListPac(out, al, 0)) failWrite();

  // The ground, 20 x 20 in the plane y = 0, and the cube of edge 2 from y = 1 to 3.
  Quad q[7];
  q[0] = facing({-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}, {0, 1, 0}, 0);
  const float lo = -1, hi = 1, bottom = 1, top = 3;
  q[1] = facing({lo, top, lo}, {hi, top, lo}, {hi, top, hi}, {lo, top, hi}, {0, 1, 0}, 1);
  q[2] = facing({lo, bottom, lo}, {hi, bottom, lo}, {hi, bottom, hi}, {lo, bottom, hi}, {0, -1, 0}, 1);
  q[3] = facing({lo, bottom, lo}, {lo, top, lo}, {lo, top, hi}, {lo, bottom, hi}, {-1, 0, 0}, 1);
  q[4] = facing({hi, bottom, lo}, {hi, top, lo}, {hi, top, hi}, {hi, bottom, hi}, {1, 0, 0}, 1);
  q[5] = facing({lo, bottom, lo}, {hi, bottom, lo}, {hi, top, lo}, {lo, top, lo}, {0, 0, -1}, 1);
  q[6] = facing({lo, bottom, hi}, {hi, bottom, hi}, {hi, top, hi}, {lo, top, hi}, {0, 0, 1}, 1);

  // One simple polygon list; each polygon is closed (its first vertex again at the end).
  VertList* vl = takeObj(newVertList(7 * 5, 6, 4, VL_FLOAT, 0));
  SimplePolys* pl = takeObj(newSimplePolys(7, 7, 0));
  float* v = vertFloats(vl);
  for (int k = 0; k < 7; ++k) {
    for (int c = 0; c < 5; ++c, v += 6) put6(v, placed(q[k].c[c % 4]), q[k].n);
    pl->polys[k] = PolyDesc{static_cast<int16_t>(k), q[k].attr, 5, static_cast<int16_t>(5 * k)};
  }
  if (putVertListPac(out, vl, 0) || putPolyListPac(out, pl, 0)) failWrite();
  if (alignDstStream(out) || flushStream(out)) failWrite();
  dropObj(out);
  if (fd != 1) close(fd);
  dropObj(pl);
  dropObj(vl);
  dropObj(al);
  dropObj(ll);
  dropObj(lvl);
  dropObj(lal);
  endProgram(EXIT_OK);
}
