// Polygon lists: polygons by vertex index and attribute index, bound to the attribute list and
// vertex list before them in the packet stream and, optionally, to a facet array. A simple list's
// polygons each take a run of consecutive vertices; an indexed list's polygons take a run of its
// array of vertex numbers. Packets: major 11 (simple) and 12 (indexed); written as a group after
// their facet array, attribute list and vertex list (putPLPac).
#pragma once

#include <cstdint>

#include "packet/Packet.h"
#include "packet/Stream.h"
#include "runtime/Object.h"
#include "scene/AttrList.h"
#include "scene/HomArray.h"
#include "scene/VertList.h"

enum : int16_t { PL_SIMPLE = 0, PL_INDEXED = 1 };

constexpr uint32_t SIMPLEPOLYS_IMAGE_SIZE = 94;
constexpr uint32_t INDEXPOLYS_IMAGE_SIZE = 100;
constexpr uint32_t POLYDESC_SIZE = 8;

struct PolyDesc {
  int16_t polyNum;    // polygon number
  int16_t attrIdx;    // attribute index (AttrList.h); -1 is no valid polygon attribute
  int16_t numVerts;   // vertices of the polygon
  int16_t firstVert;  // simple list: its first vertex; indexed list: its first vertex number
};

struct PolyList : Object {  // freeMth is freeSimplePolys or freeIndexPolys
  int16_t type;             // PL_SIMPLE or PL_INDEXED
  int16_t flags;            // carried
  AttrList* attrList;       // bound attribute list (one reference), or null
  VertList* vertList;       // bound vertex list (one reference), or null
  int16_t numPolys;         // polygons, >= 0
  int16_t auxCount;         // carried from file to file, or from the list a list is made from
  int32_t auxValue;         // carried from file to file; 0 in a new list
  HomArray* facetArray;     // bound facet array (one reference), or null
  PolyDesc* polys;          // numPolys polygons, null when numPolys is 0
};

struct SimplePolys : PolyList {};

struct IndexPolys : PolyList {
  int16_t numVertNums;  // vertex numbers, >= 0
  int16_t* vertNums;    // numVertNums vertex indices, null when 0
};

// New lists with uninitialised polygons (and vertex numbers) and nothing bound; null after
// "newSimplePolys: illegal numPolys (%d)\n", "newIndexPolys: illegal numPolys (%d)\n" or
// "newIndexPolys: illegal numVertNums (%d)\n" for a count below 0 or above 32767.
SimplePolys* newSimplePolys(int numPolys, int auxCount, int flags);
IndexPolys* newIndexPolys(int numPolys, int numVertNums, int auxCount, int flags);
// Free methods: release the bound lists, free the arrays.
void freeSimplePolys(SimplePolys* pl);
void freeIndexPolys(IndexPolys* pl);

// Binds the lists (one reference each; facets may be null); 0, or 1 after "bindListsToPL: NULL
// attribute list\n" or "bindListsToPL: NULL vertex list\n" (an attribute list given stays bound).
int bindListsToPL(PolyList* pl, AttrList* al, VertList* vl, HomArray* facets);
// Whether every polygon's attribute resolves in the bound lists (attrChainResolves); a
// polygon's index of -1 does not. False after the message of the first that does not.
bool polyAttrsResolve(PolyList* pl);

// Replaces the list's attribute list (and facet array) by compressed ones that hold only what
// its polygons use (mark non-zero; mark 0 keeps everything), identical entries merged, and
// renumbers the polygons; 0, or 1 for a list type other than 0 or 1. Bad attribute indices met
// while marking end the run (52).
int compressPLAL(PolyList* pl, int mark);

// Read a payload of numBytes bytes; the list, or null after a message.
SimplePolys* getSimplePolys(Stream* in, int32_t numBytes);
IndexPolys* getIndexPolys(Stream* in, int32_t numBytes);
// Write a payload; the STREAM_ERROR bit.
int putSimplePolys(Stream* out, SimplePolys* pl);
int putIndexPolys(Stream* out, IndexPolys* pl);
// Writes the list's packet (major 11 or 12, minor 0); the STREAM_ERROR bit, or 1 after
// "putPolyListPac: unsupported PolyList type (%d)" for another type.
int putPolyListPac(Stream* out, PolyList* pl, int value);

// The handler gets each polygon list read, bound, with no reference counted for it: it takes
// its own and drops it when done, which frees the list unless it keeps another.
typedef int (*PolyListHandler)(PolyList* pl, Stream* out, PacketHeader* hdr, void* arg);
void initGetPL(PolyListHandler handler);
// The action for majors 11 and 12: reads the list, binds it to the current attribute list,
// vertex list and facet array (which it takes over), checks its vertex indices against its
// vertex list, and calls the handler; 1 when it cannot be read, bound or checked. A packet of
// another major is skipped after "getPLPac: WARNING bad major type (%d)\n".
int getPLPac(Stream* in, Stream* out, PacketHeader* hdr, void* arg);
void freeGetPL();
void initPutPL();
void freePutPL();
// Writes the facet array (always), the attribute list and vertex list (by the last-written rule
// of their writers) and the polygon list; the polygon list writer's result.
int putPLPac(Stream* out, PolyList* pl, int value);
