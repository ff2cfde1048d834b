// What the programs that write sample scenes share (mkscene, and the scene generators of the
// benchmarks): flat faces turned toward a side and written as closed polygons of float
// vertices, and light lists built from a short table.
#pragma once

#include <cstdint>

#include "scene/LightList.h"
#include "scene/Vertex.h"

// Turns the polygon of n corners (3 or more) to face the side out points to: counterclockwise
// seen from there, the corners after the first reversed when they are not. Its unit normal
// from the first three corners (left as it is when it has no length).
Vec3f turnToward(Vec3f* corners, int n, Vec3f out);

// Writes the n corners and the first one again (a closed polygon), each with the normal, as
// float vertices of 6 values from v on; the vertex after the last.
float* putClosedFace(float* v, const Vec3f* corners, int n, Vec3f normal);

// A light of a sample light list: its flags (0 directional, LIGHT_POSITIONAL positional), its
// direction toward the light or its position, and its attribute's index.
struct SampleLight {
  uint16_t flags;
  Vec3f vector;
  int16_t attrIdx;
};
// A light attribute: colour and intensity.
struct SampleLightAttr {
  uint8_t color[4];
  float intensity;
};

// A light list of the lights in order (light k at vertex k, the carried fields as in the
// default list), bound to new attribute and vertex lists.
LightList* newSampleLightList(const SampleLightAttr* attrs, int numAttrs, const SampleLight* lights, int numLights);
