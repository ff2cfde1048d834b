// The driver's three walks, their action tables' handlers and the scene readers' callbacks.
//
// Polygon-list callbacks get the list bound to its attribute and vertex lists, the output
// stream, the packet header and the walk's argument; each takes one reference to the list and
// drops it before it returns, and returns 0 to go on or 1 to stop the walk with failure.
#pragma once

#include "packet/PacketFilter.h"
#include "scene/Camera.h"
#include "scene/LightList.h"
#include "scene/PolyList.h"

// The input walk: the scene copied (unless shadows only), the cap files filled. A walk that
// fails ends the run (35).
void processInputPackets(PacketFilter* pf);

// Pass 1 (the cap lists as shadow lists) or pass 2 (near-plane and side polygons) over every
// cap file; another pass number ends the run (127).
void processCapFiles(PacketFilter* pf, int pass);

int pass1(PolyList* cap, Stream* out, PacketHeader* hdr, void* arg);
int pass2(PolyList* cap, Stream* out, PacketHeader* hdr, void* arg);
// Drops a packet: skips its payload; 1 when the skip fails.
int killPacket(Stream* in, Stream* out, PacketHeader* hdr, void* arg);
int lightPackets(LightList* ll, Stream* out, PacketHeader* hdr, void* arg);
int handleCameraPackets(Camera* cam, Stream* out, PacketHeader* hdr, void* arg);
