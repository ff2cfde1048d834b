// The lights of a run: taken once from the light list that is current when the scene's first
// polygon list is met (the default light list when the scene has none by then), as the shadow
// generator takes them, so that a shadow polygon's light number is the index of its light here.
#pragma once

#include "scene/LightList.h"
#include "scene/VertList.h"
#include "tools/pac2pic/Frame.h"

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

// One value of a vertex as a number, whatever the list's numeric form.
double vertValue(const VertList* vl, int vertex, int value);

// Ends the run (13) when the vertex list cannot give numVars values of its vertices: too few
// values per vertex, or values whose width does not fit their form. what names the list's use.
void checkVertForm(const VertList* vl, int numVars, const char* what);
