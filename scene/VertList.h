// Vertex lists: numVerts vertices of numVars values each, every value varSize bytes wide and of
// one numeric form. Polygons and lights refer to vertices by index; which value of a vertex is
// its position and which its normal is the scene vertex layout (Vertex.h). This header also
// holds the list's packet (major 10) and the current-list state.
#pragma once

#include <cstdint>

#include "packet/Packet.h"
#include "packet/Stream.h"
#include "runtime/Object.h"

// Numeric forms (type).
enum : int16_t {
  VL_FIXED = 1,  // 32-bit signed 16.16 fixed point, varSize 4
  VL_FLOAT = 2,  // IEEE single, varSize 4
  VL_SHORT = 3   // 16-bit signed integer, varSize 2
};

constexpr int16_t VL_FEWVARS = 0x0001;  // flags: numVars is 4 or less (set by newVertList)
constexpr uint32_t VL_IMAGE_SIZE = 74;

struct VertList : Object {  // freeMth is freeVertList
  int16_t type;             // numeric form
  int16_t flags;            // VL_FEWVARS; other bits carried
  int16_t numVerts;         // vertices, >= 0
  int16_t numVars;          // values per vertex, >= 1
  int16_t varSize;          // bytes per value, >= 1
  void* data;               // vertex-major values: value v of vertex i is number i * numVars + v. Values
                            // of 2 and 4 bytes are host numbers, others the file's bytes. Null when empty.
  float auxFloats[3];       // carried from file to file; 0 in a new list
};

// The values as numbers of each form (data must hold that form).
inline float* vertFloats(VertList* vl) { return static_cast<float*>(vl->data); }
inline int32_t* vertFixed(VertList* vl) { return static_cast<int32_t*>(vl->data); }
inline int16_t* vertShorts(VertList* vl) { return static_cast<int16_t*>(vl->data); }

// A new list with uninitialised data, or null after "newVertList: illegal numVerts (%d), numVars
// (%d), or varSize (%d)\n" (a negative vertex count, fewer than 1 value or byte) or "newVertList:
// list too big (%ld bytes)\n" (data above 4294967295 bytes).
VertList* newVertList(int numVerts, int numVars, int varSize, int type, int flags);
void freeVertList(VertList* vl);

// numVerts * numVars * varSize.
int64_t getVertListSize(const VertList* vl);

// Converts the values in place to another numeric form (only the low 8 bits of newType count):
// fixed to float and back, float or fixed to 16-bit, 16-bit to float; 0, or 1 after
// "convVertList: unknown conversion (%d -> %d)\n" with the list unchanged. A list whose varSize
// does not fit its form is not converted either.
int convVertList(VertList* vl, int newType);

// An IEEE single as 16.16 fixed point, by bit manipulation only: truncated toward zero; beyond
// the range of the form it saturates (INT32_MAX or INT32_MIN), and a NaN gives 0.
int32_t fastFix(const float* f);

// Reads a vertex list payload of numBytes bytes; the list, or null after a message.
VertList* getVertList(Stream* in, int32_t numBytes);
// Writes the 74-byte image and the values; the STREAM_ERROR bit.
int putVertList(Stream* out, VertList* vl);
// Writes the whole packet (major 10, minor 0); the STREAM_ERROR bit.
int putVertListPac(Stream* out, VertList* vl, int value);

// Current lists, as for attribute lists (AttrList.h), except that a vertex list packet that
// cannot be read leaves the current list as it was.
typedef int (*VertListHandler)(VertList* vl, Stream* out, PacketHeader* hdr, void* arg);
void initGetVL(VertListHandler handler);
int getVLPac(Stream* in, Stream* out, PacketHeader* hdr, void* arg);
VertList* getCurrVL();
void freeGetVL();
void initPutVL();
void putAllVL();
int putVLPac(Stream* out, VertList* vl, int value);
void freePutVL();
