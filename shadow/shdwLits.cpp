// The table of shadow-casting lights, and the one rule by which every module finds the
// direction from a point toward a light.
#include "shadow/shdwLits.h"

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/LightList.h"
#include "scene/ShaderDesc.h"
#include "shadow/shdRun.h"
#include "shadow/shdVerts.h"

int getLights() {
  if (shd.userLights == 0 && shd.noDefaultLights == 1) {
    shd.lightKnt = 0;
    return 0;
  }
  LightList* ll = getCurrLL();
  VertList* vl = floatVertList(ll->vertList, "getLights");
  if (!vl) return 1;
  if (ll->numLights > 0) shd.lits = static_cast<ShadowLight*>(getLBytes(sizeof(ShadowLight) * ll->numLights));
  shd.lightKnt = ll->numLights;
  // The light list reader has checked every vertIdx against its vertex list.
  for (int i = 0; i < ll->numLights; ++i) {
    const LightDesc& d = ll->lights[i];
    ShadowLight& s = shd.lits[i];
    s.flags = d.flags;
    s.vector = lightVector(d, floatVert(vl, d.vertIdx));
    // It keeps its number, as a direction that nothing faces.
    if (!finitePoint(s.vector)) {
      Error("umbragen: WARNING light %d has no finite %s: it casts no shadows\n", i,
            isPositional(d) ? "position" : "direction");
      s.flags = 0;
      s.vector = {0.0f, 0.0f, 0.0f};
    }
  }
  dropObj(vl);
  return 0;
}

int gatherLights() { return shd.initCaps ? getLights() : 0; }

const ShadowLight* findLight(int16_t number) {
  // Light numbers are index + lightOffset kept in 16 bits, so the index is their difference in
  // 16 bits, whatever -I was.
  int16_t index = static_cast<int16_t>(static_cast<uint16_t>(number) - static_cast<uint16_t>(shd.lightOffset));
  return index >= 0 && index < shd.lightKnt ? &shd.lits[index] : nullptr;
}

const ShadowLight* lightOfNumber(int16_t number, const char* who) {
  const ShadowLight* light = findLight(number);
  if (!light) Error("%s: light number %d has no light\n", who, number);
  return light;
}

bool isShadowShader(const uint8_t* desc) {
  return descType(desc) == ATTR_SHADER && descLength(desc) >= SHADERDESC_SIZE && sdShader(desc) == SHADER_SHADOW;
}

bool shaderLightNumber(const uint8_t* desc, int16_t* number, const char* who) {
  if (descType(desc) != ATTR_SHADER || descLength(desc) < SHADERDESC_SIZE) {
    Error("%s: attribute is no shadow shader\n", who);
    return false;
  }
  *number = sdSp(desc);
  return true;
}
