// Attribute lists: indexed arrays of attribute descriptors that polygons and lights refer to by
// index; a descriptor can chain to a further attribute of its list through its link. This header
// also holds the list's packet (major 9) and the current-list state of the readers and writers.
//
// Attribute indices: 0 to numAttrs - 1 an entry of the list; -1 none (ends a chain); -2 and below
// entry -(index + 2) of the polygon list's facet array, whose attribute index is followed again.
#pragma once

#include <cstdint>

#include "packet/Packet.h"
#include "packet/Stream.h"
#include "runtime/Object.h"
#include "scene/AttrDesc.h"

struct HomArray;

constexpr uint32_t AL_IMAGE_SIZE = 58;

struct AttrEntry {
  Object* attached;  // an object that belongs to the entry, released with the list; none is made
  AttrDesc* desc;    // the descriptor, or null for an empty entry
};

struct AttrList : Object {  // freeMth is freeAttrList
  int16_t type;             // carried from file to file; 0 in lists the system makes
  int16_t flags;            // likewise
  int16_t numAttrs;         // entries, >= 0; lower it only over empty entries
  AttrEntry* entries;       // numAttrs entries, null when numAttrs is 0
  int32_t descBufLen;       // size of descBuf; set by reading, duplicating and writing
  uint8_t* descBuf;         // the shared block of descriptors whose DESC_SINGLE flag is clear, or null
};

// A new list of numAttrs empty entries, or null after "newAttrList: numAttrs < 0\n" (or
// "newAttrList: numAttrs > 32767 (%d)\n").
AttrList* newAttrList(int numAttrs, int type, int flags);
// The free method: releases attached objects, singly allocated descriptors, the block.
void freeAttrList(AttrList* al);

// The bytes the descriptors take on disk: their lengths, 10 for each empty entry.
int64_t lenDescBuf(const AttrList* al);

// The entry of index, or null after "getEntryByIndex: invalid attribute index (%d)\n".
AttrEntry* getEntryByIndex(AttrList* al, int index);

// The descriptor of an attribute index, following facet entries (facets may be null). An index
// of -2 or below without a facet array: "getDescByIndex: bad facetArray link\n" and null. A
// facet entry outside the array, or facet links that go round in a loop, the same message and
// the end of the run (52); so are a bad list index (after getEntryByIndex's message) and an empty
// entry ("getDescByIndex: descriptor '%d' is NULL!\n").
AttrDesc* getDescByIndex(AttrList* al, HomArray* facets, int index);
// The same lookup for a caller that goes on: null after the same messages, a facet index without
// a facet array included.
AttrDesc* findDescByIndex(AttrList* al, HomArray* facets, int index);

// Whether the attribute chain from index resolves: every facet entry, descriptor and link on
// it up to -1. A chain that comes back to an attribute it met before ends there. False after
// findDescByIndex's message.
bool attrChainResolves(AttrList* al, HomArray* facets, int index);

// A deep copy: the descriptors in one block, in entry order, DESC_SINGLE clear; empty entries
// stay empty; attached objects are not copied.
AttrList* dupAttrList(const AttrList* al);

// A list without the attributes not marked 1 in keep (null: all stay) and with identical
// descriptors (the same bytes, head included) merged, or al itself when nothing goes. map gets
// one new index for each kept attribute (dropped ones get -1). In the copies, a link to an
// attribute of the list is renumbered, a link to a dropped one becomes -1, and other links (to
// facet entries, or outside the list) stay as they are. An empty entry marked to stay stays
// empty and is merged with nothing. Null after "compressAL: NULL AttrList!\n" for no list.
AttrList* compressAL(AttrList* al, const uint8_t* keep, int16_t* map);

// Reads an attribute list payload of numBytes bytes; the list, or null after a message.
AttrList* getAttrList(Stream* in, int32_t numBytes);
// Writes the 58-byte image and the descriptors (the null descriptor for an empty entry); the
// STREAM_ERROR bit.
int putAttrList(Stream* out, AttrList* al);
// Sets descBufLen from the descriptors and writes the whole packet; the STREAM_ERROR bit.
int putAttrListPac(Stream* out, AttrList* al, int value);

// The reader side's current list. A handler is called with the list after each list packet.
typedef int (*AttrListHandler)(AttrList* al, Stream* out, PacketHeader* hdr, void* arg);
// Installs the handler (or none); no list is current (the previous one is not released).
void initGetAL(AttrListHandler handler);
// The action for major 9: releases the current list, reads the new one and makes it current;
// 1 when it cannot be read, else the handler's result (0 without one).
int getALPac(Stream* in, Stream* out, PacketHeader* hdr, void* arg);
AttrList* getCurrAL();
void freeGetAL();

// The writer side: the list written last and the write-all switch. With the switch off a list
// shared by several users goes to the output once, before the first of them; with it on,
// before each.
void initPutAL();  // releases the last list written, write-all off
void putAllAL();   // releases the last list written, write-all on
// Writes the list as a packet unless it is the one written last and write-all is off; the
// writer's result, 0 when nothing was written.
int putALPac(Stream* out, AttrList* al, int value);
void freePutAL();
