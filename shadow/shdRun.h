// The run settings and state that the modules of the shadow generator share: set from the
// command line and by the walks, read by every module. One set per run.
#pragma once

#include <cstdint>

#include "packet/PacketFilter.h"

struct ShadowLight;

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
  ShadowLight* lits;         // the lightKnt lights (shdwLits.h), null while there are none
  char capFileNameBuf[CAPFILE_NAME_SIZE];  // the cap file name being built
  const PacketAction* actions;             // the action table of the current walk
};

extern ShadowRun shd;

// The initial values of every setting; lits is forgotten, not freed.
void initShadowRun();
