// Sample scene helpers: faces and light lists.
#include "scene/SceneSample.h"

#include <cmath>

Vec3f turnToward(Vec3f* corners, int n, Vec3f out) {
  const Vec3f a = corners[0], b = corners[1], c = corners[2];
  const Vec3f u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
  // The cross product of the edges from corner 0 points to the side from which the first three
  // corners run counterclockwise: (0,0,0), (1,0,0), (0,1,0) give +z.
  Vec3f nrm{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
  if (nrm.x * out.x + nrm.y * out.y + nrm.z * out.z < 0) {
    // Corner 0 keeps its place and the rest swap end for end: with n = 4 the order becomes 0, 3,
    // 2, 1.
    for (int i = 1, j = n - 1; i < j; ++i, --j) {
      const Vec3f t = corners[i];
      corners[i] = corners[j];
      corners[j] = t;
    }
    nrm = {-nrm.x, -nrm.y, -nrm.z};
  }
  const float len = std::sqrt(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z);
  // Collinear or coinciding corners give a zero vector, which must not be divided by its length.
  if (len > 0) nrm = {nrm.x / len, nrm.y / len, nrm.z / len};
  return nrm;
}

float* putClosedFace(float* v, const Vec3f* corners, int n, Vec3f normal) {
  // Pass k = n wraps to corner 0, so v needs room for (n + 1) * VERT_VARS floats: 30 for a quad.
  for (int k = 0; k <= n; ++k, v += VERT_VARS) setVert(v, corners[k < n ? k : 0], normal);
  return v;
}

LightList* newSampleLightList(const SampleLightAttr* attrs, int numAttrs, const SampleLight* lights, int numLights) {
  AttrList* al = takeObj(newAttrList(numAttrs, 0, 0));
  for (int i = 0; i < numAttrs; ++i) al->entries[i].desc = newLightAttrDesc(attrs[i].color, attrs[i].intensity, -1);
  VertList* vl = takeObj(newVertList(numLights, LIGHT_VERTEX_VARS, 4, VL_FLOAT, 0));
  LightList* ll = newLightList(numLights, 0, 0);
  for (int k = 0; k < numLights; ++k) {
    ll->lights[k] = LightDesc{0, 1, lights[k].flags, lights[k].attrIdx, 1, static_cast<int16_t>(k)};
    setLightVert(floatVert(vl, k), ll->lights[k], lights[k].vector);
  }
  bindListsToLL(ll, al, vl);
  // Released only after the binding, so both lists stay alive until then.
  dropObj(vl);
  dropObj(al);
  return ll;
}
