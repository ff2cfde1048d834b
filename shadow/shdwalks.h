// The driver's passes over the cap files, their handlers and the polygon-list callbacks.
//
// Polygon-list callbacks get the list bound to its attribute and vertex lists, the output
// stream, the packet header and the walk's argument; each takes one reference to the list and
// drops it before it returns, and returns 0 to go on or 1 to stop the walk with failure.
#pragma once

#include "packet/PacketFilter.h"
#include "scene/PolyList.h"

// Pass 1 (the cap lists as shadow lists) or pass 2 (near-plane and side polygons) over every
// cap file; another pass number ends the run (127).
void processCapFiles(PacketFilter* pf, int pass);

int pass1(PolyList* cap, Stream* out, PacketHeader* hdr, void* arg);
int pass2(PolyList* cap, Stream* out, PacketHeader* hdr, void* arg);
