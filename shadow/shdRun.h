// The run settings and state that the modules of the shadow generator share: set from the
// command line and by the walks, read by every module. One set per run.
#pragma once

#include <cstdint>

#include "packet/PacketFilter.h"
#include "shadow/shdMath.h"

// One shadow-casting light.
struct ShadowLight {
  uint16_t flags;  // the light's flags; LIGHT_POSITIONAL bits set: it stands at a position
  Vec3f vector;    // positional: its position; directional: its direction as stored, not normalised
};

constexpr float WORLD_SIZE_DEFAULT = 64000.0f;
constexpr int CAPFILE_NAME_SIZE = 256;

struct ShadowRun {
  float worldSize;           // half the edge of the world cube that shadow volumes reach to
  int16_t lightOffset;       // a light's index plus this is its light number (-I)
  int16_t passBoth;          // 1: the output holds the scene and its shadows; 0: shadows only (-S)
  int16_t noDefaultLights;   // without a light list before the first polygon list, no shadows (-l)
  int16_t umbragenistValue;  // tag value of every packet of a shadow or cap list (-v)
  int16_t debug;             // debugging level (-d): above 0 a failed run keeps its cap files
  int16_t userLights;        // a light list packet has been read
  int16_t initCaps;          // the next cap-file write gathers the lights and creates the files
  int16_t lightKnt;          // shadow-casting lights, and cap files
  ShadowLight* lits;         // the lightKnt lights, null while there are none
  char capFileNameBuf[CAPFILE_NAME_SIZE];  // the cap file name being built
  const PacketAction* actions;             // the action table of the current walk
};

extern ShadowRun shd;

// The initial values of every setting; lits is forgotten, not freed.
void initShadowRun();

// Gathers the shadow-casting lights from the current light list into lits and lightKnt: none
// when no light list packet has been read and noDefaultLights is set. 0, or 1 after a message
// when the light list's vertices cannot be read as positions and directions.
int getLights();

// The direction toward the light seen from p: a directional light's stored vector; for a
// positional light the unit vector from p to its position, (0, 0, 0) at the position itself.
Vec3f getLightDir(const ShadowLight* light, Vec3f p);
// The same rule for a light taken as positional, whatever its flags.
Vec3f getPositionalDir(Vec3f position, Vec3f p);

// The light of a light number (a shadow shader's sp): lits[number - lightOffset], the
// difference taken in 16 bits as the number was made; null after "<who>: light number %d has no
// light\n" when it names none.
const ShadowLight* lightOfNumber(int16_t number, const char* who);

// The light number of a shadow shader: its sp in *number; false after "<who>: attribute is no
// shadow shader\n" when the descriptor is no shader descriptor.
bool shaderLightNumber(const uint8_t* desc, int16_t* number, const char* who);
