// mkscene: writes a small sample scene as a packet file, for trying umbragen on: a cube standing
// above a square ground plane, lit by one directional light from above and one positional light
// beside it. The cube is opaque (a grey shadow), the ground is a tinted, half-transparent shader.
#include <unistd.h>

#include "packet/packetLib.h"
#include "runtime/runtimeLib.h"
#include "scene/SceneSample.h"
#include "scene/sceneLib.h"

namespace {

// The scene stands in front of the viewer, in the coordinates umbragen and pac2pic work in: the
// eye at the origin looking along +z, y up. Its own numbers below put the ground in the plane
// y = 0 around the origin; seen from here it lies 4.5 below the eye, its middle 15 ahead.
constexpr Vec3f PLACE = {0, -4.5f, 15};
Vec3f placed(Vec3f p) { return {p.x + PLACE.x, p.y + PLACE.y, p.z + PLACE.z}; }

struct Quad {
  Vec3f c[4];
  Vec3f n;
  int16_t attr;
};

// A quadrilateral wound counterclockwise seen from the side out points to, with its unit normal.
Quad facing(Vec3f a, Vec3f b, Vec3f c, Vec3f d, Vec3f out, int16_t attr) {
  Quad q{{a, b, c, d}, {}, attr};
  q.n = turnToward(q.c, 4, out);
  return q;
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

  // The lights: one directional and one positional, white, sharing their attribute.
  const SampleLightAttr white{{255, 255, 255, 0}, 1.0f};
  const SampleLight lights[] = {{0, {0.4f, 1, 0.3f}, 0}, {LIGHT_POSITIONAL, placed({-6, 9, 2}), 0}};
  LightList* ll = takeObj(newSampleLightList(&white, 1, lights, 2));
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
  VertList* vl = takeObj(newVertList(7 * 5, VERT_VARS, 4, VL_FLOAT, 0));
  SimplePolys* pl = takeObj(newSimplePolys(7, 7, 0));
  float* v = vertFloats(vl);
  for (int k = 0; k < 7; ++k) {
    Vec3f corners[4];
    for (int c = 0; c < 4; ++c) corners[c] = placed(q[k].c[c]);
    v = putClosedFace(v, corners, 4, q[k].n);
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
  endProgram(EXIT_OK);
}
