// Shader descriptors (attribute type 2, 30 bytes): a shading method with its colour and
// reflection coefficients. Their text form is a line of words, the shader's name (or number)
// and then fields: "phong color=10,20 facet sp=8"; the converters are the type-2 methods of the
// attribute type registry. Every shader uses the same ("uniform") methods.
#pragma once

#include <cstdint>
#include <cstdio>

#include "scene/AttrDesc.h"
#include "scene/AttrTypes.h"

constexpr int32_t SHADERDESC_SIZE = 30;
// Offsets after the head.
constexpr int SD_SHADER = 10, SD_SHADERFLAGS = 11, SD_COLOR = 12, SD_KA = 16, SD_KD = 20, SD_KS = 24, SD_SP = 28;

// Shader identifiers.
enum {
  SHADER_FLAT = 1,
  SHADER_GOURAUD = 2,
  SHADER_PHONG = 3,
  SHADER_METAL = 4,
  SHADER_ENVIRONMENT = 5,
  SHADER_SHADOW = 6,
  SHADER_CINTERP = 7
};

// Shader flags; other bits are carried.
enum : uint8_t { SD_FACET = 0x01, SD_CINTERP = 0x08, SD_SHADOW_BACKFACE = 0x10 };

inline uint8_t sdShader(const AttrDesc* d) { return d[SD_SHADER]; }
inline uint8_t sdShaderFlags(const AttrDesc* d) { return d[SD_SHADERFLAGS]; }
inline const uint8_t* sdColor(const AttrDesc* d) { return d + SD_COLOR; }  // red, green, blue, alpha
inline float sdKa(const AttrDesc* d) { return getLEf32(d + SD_KA); }
inline float sdKd(const AttrDesc* d) { return getLEf32(d + SD_KD); }
inline float sdKs(const AttrDesc* d) { return getLEf32(d + SD_KS); }
inline int16_t sdSp(const AttrDesc* d) { return getLE16s(d + SD_SP); }

inline void setSdShader(AttrDesc* d, uint8_t v) { d[SD_SHADER] = v; }
inline void setSdShaderFlags(AttrDesc* d, uint8_t v) { d[SD_SHADERFLAGS] = v; }
inline void setSdColor(AttrDesc* d, const uint8_t c[4]) {
  for (int i = 0; i < 4; ++i) d[SD_COLOR + i] = c[i];
}
inline void setSdKa(AttrDesc* d, float v) { putLEf32(d + SD_KA, v); }
inline void setSdKd(AttrDesc* d, float v) { putLEf32(d + SD_KD, v); }
inline void setSdKs(AttrDesc* d, float v) { putLEf32(d + SD_KS, v); }
inline void setSdSp(AttrDesc* d, int16_t v) { putLE16s(d + SD_SP, v); }

// A new singly allocated descriptor with the defaults of the shader (link -1, shader flags 0);
// an identifier without defaults takes those of flat and keeps its own number (cut to 8 bits).
AttrDesc* getDefaultSD(int shader);
// Copies the colour bytes; 0.
int getShaderDescColor(const AttrDesc* d, uint8_t color[4]);

// The identifier of a name (case ignored), or -1 after "getShaderIDByName: unknown shader name
// (%s)\n"; the name of an identifier, or "" after "getShaderNameByID: unknown shader ID (%d)\n".
int getShaderIDByName(const char* name);
const char* getShaderNameByID(int shader);

// Text to descriptor (null after "aToShaderDesc: missing shader name\n" for no words) and
// descriptor to text; the registry's type-2 methods.
AttrDesc* aToShaderDesc(int count, char** words);
int shaderDescToA(FILE* out, const AttrDesc* d);

// The methods of a shader; every known shader has the uniform ones, and an unknown identifier
// gets them too after "getAToSDMth: unknown shaderID (%d)\n" (and likewise for the others).
typedef int (*SDColorMth)(const AttrDesc* d, uint8_t color[4]);
AToDescMth getAToSDMth(int shader);
DescToAMth getSDToAMth(int shader);
SDColorMth getSDColorMth(int shader);
AttrDesc* aToUniformSD(int count, char** words);
int uniformSDToA(FILE* out, const AttrDesc* d);
int getUniformColor(const AttrDesc* d, uint8_t color[4]);
