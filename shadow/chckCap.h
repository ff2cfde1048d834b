// The cap test of one polygon and the cap list it fills (mkcapplys.h).
#pragma once

#include <cstdint>

#include "packet/Stream.h"
#include "shadow/mkcapplys.h"

// Adds one polygon to the cap list if the side its vertex normals point to faces the light; 0,
// or 1 after a failed write of a full cap list.
int checkCap(CapBuild* b, const PolyDesc& d, Vec3f c, Vec3f n, int16_t code, int light, Stream* capStream,
             bool flipped);

// Writes the cap list to the cap stream under the shadow lists' value; 0, or 1 after
// "umbragen: Error in PL packet write\n".
int writeCapList(CapBuild* b, Stream* capStream);

// Empties the cap list and, for an indexed one, its vertex map.
void emptyCapList(CapBuild* b);
