// The table of shadow-casting lights, and the one rule by which every module finds the
// direction from a point toward a light.
#pragma once

#include <cmath>
#include <cstdint>

#include "scene/LightList.h"
#include "shadow/shdMath.h"

// One shadow-casting light.
struct ShadowLight {
  uint16_t flags;  // the light's flags; LIGHT_POSITIONAL bits set: it stands at a position
  Vec3f vector;    // positional: its position; directional: its direction as stored, not normalised
};

// Gathers the shadow-casting lights from the current light list into lits and lightKnt: none
// when no light list packet has been read and noDefaultLights is set. A light whose position or
// direction is not finite keeps its place as a zero direction, which casts nothing, after a
// warning. 0, or 1 after a message
// when the light list's vertices cannot be read as positions and directions.
int getLights();

// getLights once a run: while initCaps is set, at the first polygon list or bump-count packet,
// whose cap-file writes then clear it; after that nothing. 0, or getLights' failure.
int gatherLights();

// The rule for a light taken as positional, whatever its flags: the unit vector from p to its
// position, (0, 0, 0) at the position itself. Static, like the operations of shdMath.h, and
// inline, since every cap polygon and every corner asks for it.
static inline Vec3f getPositionalDir(Vec3f position, Vec3f p) {
  Vec3f d = vsub(position, p);
  float len = std::sqrt(vdot(d, d));
  if (len == 0.0f) return {0.0f, 0.0f, 0.0f};
  return vdiv(d, len);
}

// The direction toward the light seen from p: a directional light's stored vector; a positional
// light's by the rule above.
static inline Vec3f getLightDir(const ShadowLight* light, Vec3f p) {
  if (!(light->flags & LIGHT_POSITIONAL)) return light->vector;
  return getPositionalDir(light->vector, p);
}

// The light of a light number (a shadow shader's sp): lits[number - lightOffset], the
// difference taken in 16 bits as the number was made; null when it names none.
const ShadowLight* findLight(int16_t number);
// The same, with "<who>: light number %d has no light\n" when it names none.
const ShadowLight* lightOfNumber(int16_t number, const char* who);

// Whether a descriptor is a shadow shader (shader 6), which casts nothing.
bool isShadowShader(const uint8_t* desc);

// The light number of a shadow shader: its sp in *number; false after "<who>: attribute is no
// shadow shader\n" when the descriptor is no shader descriptor.
bool shaderLightNumber(const uint8_t* desc, int16_t* number, const char* who);
