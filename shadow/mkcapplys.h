// The making of one input list's cap lists: what shdcappl, mkCapPolys and checkCap (chckCap.h)
// share, the polygons' geometry, and the cap polygons of one light.
#pragma once

#include <cstdint>

#include "packet/Stream.h"
#include "scene/PolyList.h"
#include "shadow/shdMath.h"

// How a polygon meets the cap test.
enum : uint8_t {
  CAP_NONE,        // never a cap polygon: no plane normal, or an attribute that casts nothing
  CAP_PLAIN,       // its vertex order runs with its vertex normals
  CAP_FLIPPED      // its vertex order runs against its vertex normals
};

// A polygon's centroid and unit plane normal; the same for every light, so worked out once per
// input list.
struct CapGeom {
  Vec3f c;
  Vec3f n;
  uint8_t kind;
};

struct CapBuild {
  PolyList* in;           // the input list
  const float* values;    // its vertices as floats
  int numVars;            // values a vertex, at least 6
  CapGeom* geom;          // one per input polygon
  uint8_t* faces;         // one per input polygon: it faces the light at hand
  PolyList* cap;          // the cap list being filled for one light
  VertList* capVerts;     // its vertex list: float, 6 values a vertex
  int32_t vertRoom;       // cap vertices it holds
  int32_t numRoom;        // cap vertex numbers an indexed cap list holds
  int32_t* map;           // indexed lists: the cap vertex of each input vertex, -1 while none
};

// Works out the geometry of every input polygon: the centroid (the mean of its first
// numVerts - 1 vertices), the unit plane normal by Newell's method, and whether the vertex
// normals point against it.
void capGeometry(CapBuild* b);

// Adds to the cap list every input polygon that faces light; a cap list that would outgrow the
// 16-bit counts of a list is written to the cap stream and begun again. 0, or 1 after a failed
// write (reported).
int mkCapPolys(CapBuild* b, const int16_t* codes, int light, Stream* capStream);
