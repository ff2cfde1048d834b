// The three walks over the scene file that make the picture, each reading it whole, a packet
// group at a time:
//   1. the depth of the nearest ordinary surface at every pixel;
//   2. the shadow polygons counted, per light, against that depth (+1 for one facing the viewer,
//      -1 for one facing away, for each one in front of the visible surface);
//   3. the ordinary surfaces shaded where they are the visible surface, each light's share only
//      where its count is 0; with outlines on, the shadow polygons' edges drawn over them.
// A pixel's colour needs every count, and a count needs the final depth, hence three walks.
#pragma once

#include "render/Frame.h"

struct RenderSettings {
  double ambient;  // the ambient light's intensity
  bool outlines;   // draw the shadow polygons' edges
};

// Makes the picture of the scene file in the frame; a failure ends the run.
void renderScene(const char* inName, Frame& frame, const RenderSettings& settings);
