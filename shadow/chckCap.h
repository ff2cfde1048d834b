// The cap test of one polygon and the cap list it fills (mkcapplys.h).
#pragma once

#include <cstdint>

#include "packet/Stream.h"
#include "shadow/mkcapplys.h"
#include "shadow/shdwLits.h"

// Whether the side of a polygon (its geometry g, not CAP_NONE) that its vertex normals point to
// faces the light: the light's direction from its centroid against its plane normal.
bool facesLight(const ShadowLight* light, const CapGeom& g);

// Adds one polygon that faces the light to the cap list, with its plane normal n and the
// attribute code; 0, or 1 after a failed write of a full cap list.
int checkCap(CapBuild* b, const PolyDesc& d, Vec3f n, int16_t code, Stream* capStream);

// Writes the cap list to the cap stream under the shadow lists' value; 0, or 1 after
// "umbragen: Error in PL packet write\n".
int writeCapList(CapBuild* b, Stream* capStream);

// Empties the cap list and, for an indexed one, its vertex map.
void emptyCapList(CapBuild* b);
