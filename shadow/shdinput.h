// The driver's input walk: the scene copied (unless shadows only) and the cap files filled, with
// the match text of the command line deciding which packets the walk takes.
#pragma once

#include "packet/PacketFilter.h"
#include "scene/Camera.h"
#include "scene/LightList.h"

// The input walk over the filter's input. The filter's match (from the command line) is taken
// over by the walk's own actions, and the filter left matching every packet.
//
// A packet the match selects is taken in full: an attribute or vertex list is read and written
// again only in front of the lists that use it, a polygon list casts shadows and is written
// again with its lists, a light list or camera is read and written again (the camera with the
// override's fields), a bump-count packet goes to the output and into every cap file. A packet
// the match leaves out is copied where it stands (dropped in shadows-only mode), and the output
// stays a scene that reads whole, every list bound to its own lists:
// - attribute lists, vertex lists, light lists and cameras left out are read all the same, so
//   that the lists after them are bound to them, the shadows are those of the scene's lights,
//   and the near plane is that of the camera the output holds (the override's fields are not
//   applied to a camera copied as it stands);
// - a polygon or light list copied where it stands gets the current attribute and vertex lists
//   written in front of it when the output does not hold them yet (when the walk read them
//   without copying them), and is read too, so that a damaged one is refused;
// - a polygon list left out casts no shadow.
// A walk that fails ends the run (35).
void processInputPackets(PacketFilter* pf, Camera* override);

// The output holds the current attribute and vertex lists now (a list was written with them): a
// list copied as it stands after them needs them no more. walk is the input walk's argument,
// which the callbacks of the lists it takes get.
void outputHoldsCurrentLists(void* walk);

// The light-list and camera callbacks of the run. A list or camera that the input walk leaves out
// is read with no output stream: the callback writes nothing.
int lightPackets(LightList* ll, Stream* out, PacketHeader* hdr, void* arg);
int handleCameraPackets(Camera* cam, Stream* out, PacketHeader* hdr, void* arg);
