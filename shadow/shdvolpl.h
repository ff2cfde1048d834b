// Silhouette volumes: the side polygons of a cap list's shadow volumes.
#pragma once

#include "packet/PacketFilter.h"
#include "scene/PolyList.h"

// Every silhouette edge of the cap list extruded away from its light to the faces of the world
// cube, in shadow lists of at most 2000 polygons and 2000 vertices; 0, or 1 after a failure
// (reported).
int shdvolpl(PolyList* cap, Stream* out, PacketHeader* hdr);
