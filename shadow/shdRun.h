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
  float sceneExtent;         // the largest finite coordinate (by magnitude) of a list that may cast
  int16_t lightOffset;       // a light's index plus this is its light number (-I)
  int16_t passBoth;          // 1: the output holds the scene and its shadows; 0: shadows only (-S)
  int16_t noDefaultLights;   // without a light list before the first polygon list, no shadows (-l)
  int16_t umbragenistValue;  // tag value of every packet of a shadow or cap list (-v)
  int16_t debug;             // debugging level (-d): above 0 a failed run keeps its cap files
  int16_t userLights;        // a light list packet has been read
  int16_t initCaps;          // the lights are not gathered yet, and the next cap-file write creates
                             // the cap files (until the first polygon list or bump count is done)
  int16_t lightKnt;          // shadow-casting lights, and cap files
  ShadowLight* lits;         // the lightKnt lights (shdwLits.h), null while there are none
  char capFileNameBuf[CAPFILE_NAME_SIZE];  // the cap file name being built
  const PacketAction* actions;             // the action table of the current walk
  uint16_t warned;                         // the warnings given once a run (SHD_WARN_*)
};

// Warnings given once a run.
enum : uint16_t {
  SHD_WARN_FEW_VALUES = 0x0001,  // a polygon list of fewer than six values a vertex
  SHD_WARN_FACETS = 0x0002,      // polygons under a facet entry
  SHD_WARN_POINTS = 0x0004,      // polygons with a vertex that is no finite point
  SHD_WARN_RANGE = 0x0008        // shadow polygons that would reach beyond the range of a float
};

// The warning that shadow polygons beyond the range of a float are left out, once a run.
void warnRange();

// True the first time this run that the warning which is due: the caller gives it.
bool firstWarning(uint16_t which);

extern ShadowRun shd;

// The initial values of every setting; lits is forgotten, not freed.
void initShadowRun();
