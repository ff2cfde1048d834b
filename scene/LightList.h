// Light lists: the lights of a scene, each naming the attribute (in the light list's own
// attribute list) that gives its colour and intensity and the vertex (in its own vertex list)
// that gives its position or direction. Bound, like a polygon list, to the attribute and vertex
// lists current when it is read. Packet: major 7. Without a light list in the scene a default one
// with a single white directional light stands in.
#pragma once

#include <cstdint>
#include <cstdio>

#include "packet/Packet.h"
#include "packet/Stream.h"
#include "runtime/Object.h"
#include "scene/AttrDesc.h"
#include "scene/AttrList.h"
#include "scene/VertList.h"
#include "scene/Vertex.h"

constexpr uint32_t LL_IMAGE_SIZE = 58;
constexpr uint32_t LIGHTDESC_SIZE = 12;
constexpr uint16_t LIGHT_POSITIONAL = 0x0003;  // flags: either bit set, the light stands at a position

struct LightDesc {
  int16_t spareA;   // carried (0 in the default light)
  int16_t spareB;   // carried (1 in the default light)
  uint16_t flags;   // LIGHT_POSITIONAL bits; both clear for a directional light
  int16_t attrIdx;  // attribute index into the light list's attribute list
  int16_t spareC;   // carried (1 in the default light)
  int16_t vertIdx;  // vertex index into the light list's vertex list
};

// A light vertex is a vertex of 6 values (Vertex.h): a positional light's position is the
// vertex's position, a directional light's direction its normal; lists the system makes hold 0
// in the other three values.
constexpr int LIGHT_VERTEX_VARS = VERT_VARS;

inline bool isPositional(const LightDesc& d) { return (d.flags & LIGHT_POSITIONAL) != 0; }

// The light's position or direction from its float vertex v, and the vertex written from it.
inline Vec3f lightVector(const LightDesc& d, const float* v) { return isPositional(d) ? vertPos(v) : vertNormal(v); }
inline void setLightVert(float* v, const LightDesc& d, Vec3f vector) {
  const Vec3f none{0.0f, 0.0f, 0.0f};
  if (isPositional(d))
    setVert(v, vector, none);
  else
    setVert(v, none, vector);
}

struct LightList : Object {  // freeMth is freeLightList
  int16_t type;              // carried; 0 in lists the system makes
  int16_t flags;             // carried
  AttrList* attrList;        // bound attribute list (one reference), or null
  VertList* vertList;        // bound vertex list (one reference), or null
  int16_t numLights;         // lights, >= 0
  LightDesc* lights;         // numLights lights, null when 0
};

// Light attribute descriptor (type 3, 18 bytes): the head, then the colour (red, green, blue,
// alpha) at 10 and the intensity (float) at 14.
constexpr int32_t LIGHTATTR_SIZE = 18;
constexpr int LAD_COLOR = 10, LAD_INTENSITY = 14;
inline const uint8_t* ladColor(const AttrDesc* d) { return d + LAD_COLOR; }
inline float ladIntensity(const AttrDesc* d) { return getLEf32(d + LAD_INTENSITY); }
inline void setLadIntensity(AttrDesc* d, float v) { putLEf32(d + LAD_INTENSITY, v); }

// A new singly allocated light attribute descriptor.
AttrDesc* newLightAttrDesc(const uint8_t color[4], float intensity, int link);

// A new list with uninitialised lights and nothing bound; null after "newLightList: illegal
// numLights (%d)\n" for a count below 0 or above 32767.
LightList* newLightList(int numLights, int type, int flags);
void freeLightList(LightList* ll);
// Binds the lists (one reference each); 0, or 1 after "bindListsToLL: NULL attribute list\n" or
// "bindListsToLL: NULL vertex list\n".
int bindListsToLL(LightList* ll, AttrList* al, VertList* vl);
// Whether every light's attribute resolves in the bound attribute list (attrChainResolves; -1
// is no attribute, and a light list has no facet array). False after the message of the first
// that does not.
bool lightAttrsResolve(LightList* ll);

// The default list: one white directional light of intensity 1 toward (1, 1, -1); reference
// count 0.
LightList* getDefaultLightList();

// Reads a light list payload of numBytes bytes; the list, or null after a message.
LightList* getLightList(Stream* in, int32_t numBytes);
// Write the payload, or the whole packet (major 7); the STREAM_ERROR bit.
int putLightList(Stream* out, LightList* ll);
int putLightListPac(Stream* out, LightList* ll, int minor, int value);

// Replaces the list's attribute list by a compressed one holding only what its lights reach
// (mark non-zero; mark 0 keeps everything), identical descriptors merged, and renumbers the
// lights; 0 or 1. A chain that reaches a facet index (a light list has no facet array) ends
// there after getDescByIndex's message; bad indices end the run (52).
int compressLLAL(LightList* ll, int mark);

// The reader side: the current list (the default list, or the user's list, after initGetLL) and
// a handler called with each light list read.
typedef int (*LightListHandler)(LightList* ll, Stream* out, PacketHeader* hdr, void* arg);
// With a user list, light list packets are read and dropped and the user's list stays current.
void initGetLL(LightListHandler handler, LightList* userList);
// The action for major 7: reads the list, binds it to the current attribute and vertex lists,
// checks its vertex indices and makes it current; 1 when it cannot be read, bound or checked.
int getLLPac(Stream* in, Stream* out, PacketHeader* hdr, void* arg);
// The current list; none ends the run (57) after "getCurrLL: No LightList!\n".
LightList* getCurrLL();
void freeGetLL();
void initPutLL();
void freePutLL();

// Writes the attribute list and vertex list (by the last-written rule) and the light list; the
// light list writer's result.
int putLLPac(Stream* out, LightList* ll, int minor, int value);
// Handlers that write a list with the minor and value of its packet (putCompLLAct compresses
// its attributes first); 0 without an output stream.
int putLLAct(LightList* ll, Stream* out, PacketHeader* hdr, void* arg);
int putCompLLAct(LightList* ll, Stream* out, PacketHeader* hdr, void* arg);
// Writes the current list, compressing its attributes first when compress is non-zero.
int putCurrLL(Stream* out, int minor, int value, int compress);
