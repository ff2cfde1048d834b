// Light lists: construction, binding, light attribute descriptors and the default list.
#include "scene/LightList.h"

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/LastWritten.h"
#include "scene/listCount.h"

namespace {

// Builds and frees light lists, binds them to the attribute and vertex lists their lights index,
// and makes the default list from a table of rows. A new list starts with nothing bound;
// bindListsToLL then takes a reference to each list, and freeing the light list drops both. This
// adapter is stored as the object's free method and passes the object on to freeLightList.
void freeLightListMth(Object* obj) { freeLightList(static_cast<LightList*>(obj)); }

// The built-in default lights, one row.
struct DefaultLight {
  LightDesc light;
  uint8_t color[4];
  float intensity;
  Vec3f vector;     // position or direction, placed by the light's flags
};
const DefaultLight DEFAULT_LIGHTS[] = {
    {{0, 1, 0, 0, 1, 0}, {255, 255, 255, 0}, 1.0f, {1.0f, 1.0f, -1.0f}},
};

}  // namespace

LightList* newLightList(int numLights, int type, int flags) {
  if (numLights < 0 || numLights > LIST_COUNT_MAX) {
    Error("newLightList: illegal numLights (%d)\n", numLights);
    return nullptr;
  }
  LightList* ll = static_cast<LightList*>(newObject(sizeof(LightList)));
  ll->freeMth = freeLightListMth;
  ll->type = static_cast<int16_t>(type);
  ll->flags = static_cast<int16_t>(flags);
  // Binding and freeing both drop what these two fields hold, so they must be null before either
  // can run.
  ll->attrList = nullptr;
  ll->vertList = nullptr;
  ll->numLights = static_cast<int16_t>(numLights);
  ll->lights = numLights > 0 ? static_cast<LightDesc*>(getLBytes(static_cast<uint64_t>(numLights) * sizeof(LightDesc)))
                             : nullptr;
  return ll;
}

void freeLightList(LightList* ll) {
  dropObj(ll->attrList);
  dropObj(ll->vertList);
  if (ll->lights) freeBytes(ll->lights);
  freeObject(ll);
}

int bindListsToLL(LightList* ll, AttrList* al, VertList* vl) {
  if (!al) {
    Error("bindListsToLL: NULL attribute list\n");
    return 1;
  }
  // The attribute list is bound before the vertex list is checked, so a null vertex list returns 1
  // with the new attribute list already in place.
  scene::rebind(ll->attrList, al);
  if (!vl) {
    Error("bindListsToLL: NULL vertex list\n");
    return 1;
  }
  scene::rebind(ll->vertList, vl);
  return 0;
}

AttrDesc* newLightAttrDesc(const uint8_t color[4], float intensity, int link) {
  AttrDesc* d = static_cast<AttrDesc*>(getBytes(LIGHTATTR_SIZE));
  for (int i = 0; i < LIGHTATTR_SIZE; ++i) d[i] = 0;
  initDescHead(d, ATTR_LIGHT, DESC_SINGLE, LIGHTATTR_SIZE, static_cast<int16_t>(link));
  for (int i = 0; i < 4; ++i) d[LAD_COLOR + i] = color[i];
  setLadIntensity(d, intensity);
  return d;
}

LightList* getDefaultLightList() {
  const int n = static_cast<int>(sizeof DEFAULT_LIGHTS / sizeof DEFAULT_LIGHTS[0]);
  // These references belong to this function, so both lists can be released on failure whether or
  // not the light list came to hold them.
  AttrList* al = takeObj(newAttrList(n, 0, 0));
  VertList* vl = takeObj(newVertList(n, LIGHT_VERTEX_VARS, 4, VL_FLOAT, 0));
  LightList* ll = newLightList(n, 0, 0);
  if (!al || !vl || !ll || bindListsToLL(ll, al, vl)) {
    // The new list has a count of 0; taking a reference first lets the drop bring it back to 0 and
    // free it with whatever it had bound.
    if (ll) dropObj(takeObj(ll));
    dropObj(vl);
    dropObj(al);
    return nullptr;
  }
  // The light list now holds its own references, so al and vl stay usable in the loop below.
  dropObj(vl);
  dropObj(al);
  for (int i = 0; i < n; ++i) {
    const DefaultLight& row = DEFAULT_LIGHTS[i];
    al->entries[i].desc = newLightAttrDesc(row.color, row.intensity, -1);
    ll->lights[i] = row.light;
    // The row's flags are 0, so its vector (1, 1, -1) goes into the vertex normal and the position
    // is left at 0.
    setLightVert(floatVert(vl, i), row.light, row.vector);
  }
  return ll;
}

bool lightAttrsResolve(LightList* ll) {
  for (int i = 0; i < ll->numLights; ++i)
    if (!attrChainResolves(ll->attrList, nullptr, ll->lights[i].attrIdx)) return false;
  return true;
}
