// Shader descriptors: defaults, names, the colour query and the method selectors.
#include "scene/ShaderDesc.h"

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "runtime/nameCmp.h"

namespace {

// Supplies shader descriptors with default values, translates between shader names and
// identifiers, and picks the methods that work on a descriptor. Two tables keyed by identifier
// drive it, one for names and one for default coefficients. The selectors return the same uniform
// method whatever the identifier, and an unknown one merely adds a message. getShaderDescColor
// shows the path: it reads the shader byte from the descriptor, selects the colour method and
// calls it.
struct ShaderName {
  int id;
  const char* name;
};
const ShaderName SHADER_NAMES[] = {
    {SHADER_FLAT, "flat"},      {SHADER_GOURAUD, "gouraud"},         {SHADER_PHONG, "phong"},
    {SHADER_METAL, "metal"},    {SHADER_ENVIRONMENT, "environment"}, {SHADER_SHADOW, "shadow"},
    {SHADER_CINTERP, "cinterp"}};

// The coefficients and exponent copied into a new descriptor; phong, for example, gets 0.3, 0.4,
// 0.3 and 32.
struct ShaderDefaults {
  int id;
  float ka, kd, ks;
  int16_t sp;
};
// The first row stands in for identifiers that have none.
const ShaderDefaults SHADER_DEFAULTS[] = {{SHADER_FLAT, 0.0f, 0.0f, 0.0f, 0},
                                          {SHADER_GOURAUD, 0.375f, 0.625f, 0.0f, 0},
                                          {SHADER_PHONG, 0.3f, 0.4f, 0.3f, 32},
                                          {SHADER_METAL, 0.35f, 0.0f, 0.65f, 12},
                                          {SHADER_ENVIRONMENT, 0.375f, 0.625f, 0.0f, 0},
                                          {SHADER_SHADOW, 0.0f, 0.0f, 0.0f, 0},
                                          {SHADER_CINTERP, 0.0f, 0.0f, 0.0f, 0}};

// A plain range test, which relies on the identifiers running from 1 to 7 without a gap.
bool knownShader(int id) { return id >= SHADER_FLAT && id <= SHADER_CINTERP; }

}  // namespace

AttrDesc* getDefaultSD(int shader) {
  AttrDesc* d = static_cast<AttrDesc*>(getBytes(SHADERDESC_SIZE));
  for (int i = 0; i < SHADERDESC_SIZE; ++i) d[i] = 0;
  initDescHead(d, ATTR_SHADER, DESC_SINGLE, SHADERDESC_SIZE, -1);
  setSdShader(d, static_cast<uint8_t>(shader));
  const ShaderDefaults* row = &SHADER_DEFAULTS[0];
  // Searches with the full identifier, while the descriptor stores its low 8 bits: 300 finds no
  // row, keeps the values of flat and is stored as 44.
  for (const ShaderDefaults& r : SHADER_DEFAULTS)
    if (r.id == shader) row = &r;
  static const uint8_t WHITE[4] = {255, 255, 255, 255};
  setSdColor(d, WHITE);
  setSdKa(d, row->ka);
  setSdKd(d, row->kd);
  setSdKs(d, row->ks);
  setSdSp(d, row->sp);
  return d;
}

// The result is that of the selected method; a descriptor with an unknown shader byte still yields
// its colour, after a message.
int getShaderDescColor(const AttrDesc* d, uint8_t color[4]) { return getSDColorMth(sdShader(d))(d, color); }

int getUniformColor(const AttrDesc* d, uint8_t color[4]) {
  for (int i = 0; i < 4; ++i) color[i] = sdColor(d)[i];
  return 0;
}

int getShaderIDByName(const char* name) {
  for (const ShaderName& s : SHADER_NAMES)
    if (nameCmp(s.name, name) == 0) return s.id;
  Error("getShaderIDByName: unknown shader name (%s)\n", name);
  return -1;
}

const char* getShaderNameByID(int shader) {
  for (const ShaderName& s : SHADER_NAMES)
    if (s.id == shader) return s.name;
  Error("getShaderNameByID: unknown shader ID (%d)\n", shader);
  // An empty string and not null, so the result can go straight into a printf call.
  return "";
}

// The identifier is used for the check alone, so a caller can call the result without testing it
// for null.
AToDescMth getAToSDMth(int shader) {
  if (!knownShader(shader)) Error("getAToSDMth: unknown shaderID (%d)\n", shader);
  return aToUniformSD;
}

DescToAMth getSDToAMth(int shader) {
  if (!knownShader(shader)) Error("getSDToAMth: unknown shaderID (%d)\n", shader);
  return uniformSDToA;
}

SDColorMth getSDColorMth(int shader) {
  if (!knownShader(shader)) Error("getSDColorMth: unknown shaderID (%d)\n", shader);
  return getUniformColor;
}
