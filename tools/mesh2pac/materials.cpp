// Shader descriptors from the model's materials.
#include "tools/mesh2pac/materials.h"

#include <assimp/material.h>

#include <cmath>

#include "scene/ShaderDesc.h"

namespace {

// The two add up to 1, so a material without a usable ambient colour keeps gouraud's balance: kd =
// 1 - 0.375 = 0.625.
constexpr float DEFAULT_KA = 0.375f, DEFAULT_KD = 0.625f;

// A NaN fails both comparisons and comes back unchanged, so callers test for finite values first.
double clamp01(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }
uint8_t byteOf(double v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0)); }
bool finiteColor(const aiColor3D& c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b); }
double mean(const aiColor3D& c) { return (static_cast<double>(c.r) + c.g + c.b) / 3.0; }

// Starts from the default Gouraud descriptor and overwrites only what the material supplies; a
// null material gives the plain defaults.
AttrDesc* shaderOf(const aiMaterial* m) {
  AttrDesc* d = getDefaultSD(SHADER_GOURAUD);
  if (!m) return d;
  uint8_t color[4] = {255, 255, 255, 255};
  aiColor3D c;
  if (m->Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS && finiteColor(c)) {
    color[0] = byteOf(c.r);
    color[1] = byteOf(c.g);
    color[2] = byteOf(c.b);
  }
  float opacity;
  if (m->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && std::isfinite(opacity)) color[3] = byteOf(opacity);
  setSdColor(d, color);

  float ka = DEFAULT_KA;
  if (m->Get(AI_MATKEY_COLOR_AMBIENT, c) == AI_SUCCESS && finiteColor(c) && mean(c) > 0.0)
    ka = static_cast<float>(clamp01(mean(c)));
  setSdKa(d, ka);
  // Ambient 0.2 gives kd 0.8; ambient 0.6 would give 0.4 and is raised to 0.625, so ka + kd may
  // exceed 1.
  setSdKd(d, std::fmax(1.0f - ka, DEFAULT_KD));

  if (m->Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS && finiteColor(c)) {
    float strength = 1.0f;
    if (m->Get(AI_MATKEY_SHININESS_STRENGTH, strength) != AI_SUCCESS || !std::isfinite(strength)) strength = 1.0f;
    setSdKs(d, static_cast<float>(clamp01(mean(c) * strength)));
  }
  float shininess;
  // Limited before rounding, so that the result fits int16_t.
  if (m->Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && std::isfinite(shininess))
    setSdSp(d, static_cast<int16_t>(std::lround(shininess < 0.0f ? 0.0f : shininess > 32767.0f ? 32767.0f : shininess)));
  return d;
}

int materialCount(const aiScene* scene) {
  const unsigned n = scene->mMaterials ? scene->mNumMaterials : 0;
  // Compared as unsigned, so a huge count cannot turn negative; the entry held back leaves room
  // for the ground's shader.
  return n < static_cast<unsigned>(LIST_COUNT_MAX - 1) ? static_cast<int>(n) : LIST_COUNT_MAX - 1;
}

}  // namespace

AttrList* modelShaders(const aiScene* scene, bool ground) {
  // A model without materials still gets one shader, gouraud's defaults.
  const int n = materialCount(scene);
  const int shaders = n > 0 ? n : 1;
  AttrList* al = newAttrList(shaders + (ground ? 1 : 0), 0, 0);
  for (int k = 0; k < shaders; ++k) al->entries[k].desc = shaderOf(n > 0 ? scene->mMaterials[k] : nullptr);
  if (ground) al->entries[shaders].desc = getDefaultSD(SHADER_GOURAUD);
  return al;
}

// The flag must be the one given to modelShaders. With 3 materials and ground, numAttrs is 4: k =
// 3 gives 0, not the ground's entry 3.
int16_t materialAttr(const AttrList* shaders, bool ground, unsigned k) {
  const unsigned materials = static_cast<unsigned>(shaders->numAttrs - (ground ? 1 : 0));
  return static_cast<int16_t>(k < materials ? k : 0);
}
