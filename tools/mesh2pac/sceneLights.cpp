// The scene's light list.
#include "tools/mesh2pac/sceneLights.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/getBytes.h"
#include "scene/LightList.h"
#include "scene/SceneSample.h"
#include "scene/listCount.h"

namespace {

struct SceneLight {
  bool positional;
  Vec3d v;           // viewer's coordinates: position, or unit direction toward the light
  uint8_t color[4];
};

// The default light's direction toward it, in the viewer's coordinates: up, left and toward
// the eye, so that it lights the faces the viewer sees and the shadows fall behind the model.
constexpr Vec3d DEFAULT_TOWARD{-1, 2, -1};

// The hue of a colour at full brightness; white for one without a hue (black or not finite).
void lightColor(const aiColor3D& c, uint8_t out[4]) {
  const double m = std::fmax(c.r, std::fmax(c.g, c.b));
  const bool usable = m > 0.0 && std::isfinite(m) && std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b);
  const double rgb[3] = {c.r, c.g, c.b};
  for (int k = 0; k < 3; ++k)
    out[k] = usable ? static_cast<uint8_t>(std::lround(std::fmax(rgb[k], 0.0) / m * 255.0)) : 255;
  out[3] = 0;
}

bool finiteFloats(Vec3d v) {
  return std::fabs(v.x) <= FLT_MAX && std::fabs(v.y) <= FLT_MAX && std::fabs(v.z) <= FLT_MAX;
}

void addLight(AccVector<SceneLight>& lights, bool positional, Vec3d v, const uint8_t color[4]) {
  if (!positional) {
    v = unit(v);
    if (!(length(v) > 0.5)) return;
  }
  if (!finiteFloats(v) || lights.count >= LIST_COUNT_MAX) return;
  SceneLight l{positional, v, {color[0], color[1], color[2], color[3]}};
  lights.push(l, 8);
}

void modelLights(const aiScene* scene, const View& view, AccVector<SceneLight>& lights) {
  if (!scene->mLights) return;
  for (unsigned i = 0; i < scene->mNumLights; ++i) {
    const aiLight* l = scene->mLights[i];
    if (!l) continue;
    const bool directional = l->mType == aiLightSource_DIRECTIONAL;
    if (!directional && l->mType != aiLightSource_POINT && l->mType != aiLightSource_SPOT) continue;
    const aiNode* node = scene->mRootNode ? scene->mRootNode->FindNode(l->mName) : nullptr;
    const Affine toModel = nodeToModel(node);
    uint8_t color[4];
    lightColor(l->mColorDiffuse, color);
    if (directional) {
      // The light shines along its direction: the way toward it is the other.
      const Vec3d along = applyLinear(view.toViewer, applyLinear(toModel, toVec(l->mDirection)));
      addLight(lights, false, -1.0 * along, color);
    } else {
      addLight(lights, true, applyPoint(view.toViewer, applyPoint(toModel, toVec(l->mPosition))), color);
    }
  }
}

}  // namespace

int putSceneLights(Stream* out, const aiScene* scene, const View& view, const AccVector<LightRequest>& extra) {
  AccVector<SceneLight> lights;
  modelLights(scene, view, lights);
  const uint8_t white[4] = {255, 255, 255, 0};
  for (int32_t i = 0; i < extra.count; ++i) {
    const LightRequest& r = extra.items[i];
    addLight(lights, r.positional, r.positional ? applyPoint(view.toViewer, r.v) : applyLinear(view.toViewer, r.v),
             white);
  }
  if (lights.count == 0) addLight(lights, false, DEFAULT_TOWARD, white);

  // Light k with attribute k and vertex k, white or of its colour, of intensity 1.
  const int n = lights.count;
  SampleLightAttr* attrs = static_cast<SampleLightAttr*>(getBytes(sizeof(SampleLightAttr) * static_cast<size_t>(n)));
  SampleLight* desc = static_cast<SampleLight*>(getBytes(sizeof(SampleLight) * static_cast<size_t>(n)));
  for (int i = 0; i < n; ++i) {
    const SceneLight& l = lights.items[i];
    memcpy(attrs[i].color, l.color, 4);
    attrs[i].intensity = 1.0f;
    desc[i] = SampleLight{l.positional ? LIGHT_POSITIONAL : static_cast<uint16_t>(0),
                          {static_cast<float>(l.v.x), static_cast<float>(l.v.y), static_cast<float>(l.v.z)},
                          static_cast<int16_t>(i)};
  }
  LightList* ll = takeObj(newSampleLightList(attrs, n, desc, n));
  const int r = putLLPac(out, ll, 0, 0);
  dropObj(ll);
  freeBytes(desc);
  freeBytes(attrs);
  lights.release();
  return r;
}
