// The routines of the shadow generator: the driver's walks and their handlers and callbacks,
// cap polygons, facing classification, silhouette volumes and near-plane polygons.
//
// Polygon-list callbacks get the list bound to its attribute and vertex lists, the output
// stream, the packet header and the walk's argument; each takes one reference to the list and
// drops it before it returns, and returns 0 to go on or 1 to stop the walk with failure.
// Vertices are read as floats x, y, nx, ny, z, nz (values 0 to 5), and polygons are closed: a
// polygon's last vertex repeats its first, so a triangle has 4.
#pragma once

#include <cstdint>

#include "packet/PacketFilter.h"
#include "scene/AttrList.h"
#include "scene/Camera.h"
#include "scene/LightList.h"
#include "scene/PolyList.h"

// The driver: the three walks over the input file in and the cap files, writing out, with the
// match text (or null) limiting the input walk; the run settings (shdRun.h) come from the
// options, and the override camera's given fields replace those of every camera. Ends the run
// through ourExit on every failure; returns after a run that succeeded, with everything freed
// and the cap files and their directory removed.
void runUmbragen(const char* in, const char* out, const char* match, Camera* override);

// The program: options, runUmbragen, the end. Does not return.
[[noreturn]] void umbragenMain(int argc, char** argv);

// The walks and their handlers.
void processInputPackets(PacketFilter* pf);
void processCapFiles(PacketFilter* pf, int pass);
int pass1(PolyList* cap, Stream* out, PacketHeader* hdr, void* arg);
int pass2(PolyList* cap, Stream* out, PacketHeader* hdr, void* arg);
int lightPackets(LightList* ll, Stream* out, PacketHeader* hdr, void* arg);
int handleCameraPackets(Camera* cam, Stream* out, PacketHeader* hdr, void* arg);
int inputBumpCnts(Stream* in, Stream* out, PacketHeader* hdr, void* arg);
int pass1BumpCnts(Stream* in, Stream* out, PacketHeader* hdr, void* arg);

// Cap polygons: the input walk's polygon-list callback. Writes the list to the output (unless
// shadows only) and appends, for every shadow-casting light, the polygons that face the light
// to that light's cap file. A list whose polygons are not all plain attribute indices of its
// attribute list, or whose vertices cannot be read as floats of six values, is refused.
int shdcappl(PolyList* pl, Stream* out, PacketHeader* hdr, void* arg);

// Fills codes (one per attribute of the list's attribute list) with the index each attribute's
// polygons take in the shadow attribute list, and returns that list: the grey shadow shader
// (128, 128, 128, 255) at 0 when a used shader is opaque, then one shadow shader per used shader
// of another alpha, with exactly its colour. Unused attributes keep code 1; used attributes
// that are no shader take 0. The polygons' attribute indices must have been checked.
AttrList* codeAttrs(PolyList* pl, int16_t* codes);

// The shadow list of a working list (a cap list or a batch of side or near-plane polygons): the
// same polygons and vertex numbers with vertices (x, y, 0, 0, z), each polygon given a shadow
// shader marked as facing the viewer (shader flags 0) or facing away from it (0x10). The working
// list's attribute list is compressed and its vertices turned to floats. One reference is held
// for the caller.
PolyList* shddirpl(PolyList* w);

// The shadow attribute list of a working attribute list, given which attributes polygons facing
// the viewer (front) and facing away (back) use: entry i a shadow shader copy of attribute i,
// facing (front set) or backfacing (only back set), or empty; then a backfacing second copy of
// each attribute used both ways. map receives, for each attribute used facing away, the index
// its backfacing polygons take.
AttrList* addRearFacingAttrs(AttrList* al, const uint8_t* front, const uint8_t* back, int16_t* map);

// The side polygons of a cap list's shadow volume: every silhouette edge extruded away from its
// light to the faces of the world cube, in shadow lists of at most 2000 polygons and 2000
// vertices; 0, or 1 after a failure (reported).
int shdvolpl(PolyList* cap, Stream* out, PacketHeader* hdr);

// The polygons that close a cap list's shadow volumes at the camera's near plane, in shadow
// lists of at most 2000 polygons and 1999 vertices; 0, or 1 after a failure (reported).
int shdclppl(PolyList* cap, Stream* out, PacketHeader* hdr);
