// The lights of a run: taken once from the light list that is current when the scene's first
// polygon list is met (the default light list when the scene has none by then), as the shadow
// generator takes them, so that a shadow polygon's light number is the index of its light here.
#pragma once

#include "scene/LightList.h"
#include "scene/VertList.h"
#include "render/Frame.h"

struct Light {
  bool positional;  // at a position, else a direction
  double v[3];      // the position, or the unit direction toward the light
  double rgb[3];    // colour (0 to 1) times intensity
};

struct LightSet {
  bool taken;       // the lights have been taken from the scene
  int count;        // lights used, at most MAX_LIGHTS
  Light lights[MAX_LIGHTS];
};

// Fills the set from a light list; its vertex list must give six values per vertex. Lights
// beyond MAX_LIGHTS are left out after a warning.
void takeLights(LightSet& set, LightList* ll);

// Ends the run (13) unless the vertex list's values can be read as numbers (vertNumeric) and
// it has numVars of them a vertex. what names the list's use in the message.
void requireVertices(const VertList* vl, int numVars, const char* what);
