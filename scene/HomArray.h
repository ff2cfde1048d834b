// Homogeneous arrays: count entries of entrySize bytes each, kept as they stand in the file. A
// facet array is one of type 1 whose entries begin with an attribute index and an entry kind;
// polygons reach attributes through it with indices of -2 and below (AttrList.h).
#pragma once

#include <cstdint>

#include "packet/Packet.h"
#include "packet/Stream.h"
#include "runtime/Object.h"
#include "runtime/byteOrder.h"

constexpr int16_t HA_FACETS = 1;  // type and packet minor of a facet array
constexpr uint32_t HA_IMAGE_SIZE = 74;

struct HomArray : Object {  // freeMth is freeHomArray
  int16_t type;             // 1 for a facet array
  int16_t flags;            // carried from file to file
  int16_t entrySize;        // bytes per entry, >= 0
  int16_t count;            // entries, >= 0
  int32_t totBytes;         // count * entrySize
  uint8_t* data;            // the entries, null when totBytes is 0
};

// A new array of count entries of entrySize bytes, not initialised; null after
// "newHomArray: illegal count (%d) or entrySize (%d)\n" when either is negative.
HomArray* newHomArray(int count, int entrySize, int type, int flags);
void freeHomArray(HomArray* a);

inline uint8_t* HAEntryPtr(const HomArray* a, int i) { return a->data + static_cast<int64_t>(i) * a->entrySize; }

// Facet entries: the attribute index (an attribute list index, -2 and below another entry of the
// same array, or -1) and the kind (1 or 2), then bytes carried unchanged. Entries shorter than
// these two fields are refused by the facet array reader.
constexpr int32_t FACET_MIN_ENTRY = 4;
inline int16_t facetAttrIdx(const uint8_t* e) { return getLE16s(e); }
inline int16_t facetKind(const uint8_t* e) { return getLE16s(e + 2); }
inline void setFacetAttrIdx(uint8_t* e, int16_t idx) { putLE16s(e, idx); }

// Reads a homogeneous array payload of numBytes bytes; the array, or null after a message.
HomArray* getHomArray(Stream* in, int32_t numBytes);
// Writes the array as a packet of major 16 with the minor and value; the STREAM_ERROR bit.
int putHomArrayPac(Stream* out, HomArray* a, int minor, int value);

// A homogeneous array payload whose entries can be facet entries.
HomArray* getFacetArray(Stream* in, int32_t numBytes);
// Write a facet array as major 16, minor 1; the STREAM_ERROR bit.
int putFacetArrayPac(Stream* out, HomArray* a, int value);
int putFAPac(Stream* out, HomArray* a, int value);

// The facet array reader keeps a current array that the next polygon list read takes over. Its
// handler gets the array, the output, the packet header and the walk's argument.
typedef int (*FacetArrayHandler)(HomArray* a, Stream* out, PacketHeader* hdr, void* arg);
void initGetFA(FacetArrayHandler handler);
// The action for major 16: reads the array, makes it current, calls the handler; 0 or non-zero.
int getFAPac(Stream* in, Stream* out, PacketHeader* hdr, void* arg);
HomArray* getCurrFA();
// Releases the current facet array; none is current afterwards.
void clearCurrFA();
void freeGetFA();
void initPutFA();
void freePutFA();

// An array without the entries not marked 1 in keep (null: all stay) and without duplicates, or
// the same array when nothing goes; map gets each kept entry's new index. Equal entries have the
// same kind and the same first 8 bytes (kind 1), 18 bytes (kind 2) or whole entry (other kinds),
// or their whole entry when it is shorter. In the copies an attribute index that names an entry
// of the array is renumbered; one that names a dropped entry becomes -1. Null after
// "compressFA: NULL facet array!\n" for no array.
HomArray* compressFA(HomArray* a, const uint8_t* keep, int16_t* map);
