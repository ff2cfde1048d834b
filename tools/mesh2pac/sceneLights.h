// The lights of the scene: the model's own and those of the command line, in the viewer's
// coordinates, or one default light.
#pragma once

#include <assimp/scene.h>

#include "packet/Stream.h"
#include "runtime/AccVector.h"
#include "tools/mesh2pac/View.h"

// A light of the command line, in the model's coordinates.
struct LightRequest {
  bool positional;  // v is the light's position; else the direction toward it
  Vec3d v;
};

// Writes the light list (with its attribute and vertex lists): the model's directional lights
// and its point and spot lights (as lights at a position, shining every way), at the place and
// in the direction their nodes give them, then the requested ones. Each is white or the hue of
// its colour at full brightness, of intensity 1. Without any, one white directional light
// from above, to the left and from the viewer's side. A light whose values are not finite
// numbers is left out. 0, or non-zero when writing fails.
int putSceneLights(Stream* out, const aiScene* scene, const View& view, const AccVector<LightRequest>& extra);
