// What a polygon's attribute makes of it: an ordinary surface with its shading, or a shadow
// polygon that only counts. And the lighting of an ordinary surface's vertices.
#pragma once

#include "scene/PolyList.h"
#include "render/lights.h"
#include "render/raster.h"

struct Surface {
  bool shadow;         // a shadow polygon: counted, not drawn
  int light;           // shadow: its light number
  int facing;          // shadow: +1 facing the viewer, -1 facing away (shader flag 0x10)
  bool flat;           // ordinary: one colour for the polygon, else one per vertex (Gouraud)
  double rgb[3];       // ordinary: the shader's colour, 0 to 255
  double alpha;        // ordinary: its opacity, 0 to 255 (not drawn; carried for models)
  double ka, kd, ks;   // its coefficients
  double sp;           // its specular power
};

// The surface of a polygon's attribute index: the first shader descriptor on the attribute's
// link chain (facet entries followed), or white Gouraud shading when the chain holds none. The
// chain must have been found to resolve (polyAttrsResolve, as readSceneFile does).
Surface surfaceOf(PolyList* pl, int attrIdx);

// Sets the channels of the n vertices of an ordinary polygon: the ambient colour and each
// light's colour at the vertex. normals holds the vertices' unit normals, three values each,
// or is null when their list has none; face is the polygon's unit normal from its outline. The
// side the viewer sees is lit: normals that point away from the viewer are turned round.
void lightVertices(RVert* v, int n, const double* normals, const double face[3], const Surface& s,
                   const LightSet& lights, double ambient);
