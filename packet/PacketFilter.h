// The packet filter: walks an input packet file, following include packets, and gives each
// packet one of three fates: a handler from an action table, a copy to the output, or nothing.
//
// Which packets are offered to the action table is chosen by a match: a packet matches when its
// tag word ANDed with matchMask equals matchTag, and packets whose match result equals sense are
// offered. The match comes from a short text (initMatch):
//
//   [^]name=number[/mask] ...    names M or major, m or minor, v or value
//
// with at most 10 words separated by blanks, tabs or single commas; "^" offers the packets that
// do not match. "major=11" selects simple polygon lists, "M=8/252" majors 8 to 11, "^v=5" every
// packet whose value is not 5.
#pragma once

#include <cstdint>

#include "packet/Packet.h"
#include "packet/Stream.h"
#include "runtime/Object.h"

constexpr uint16_t PF_FOLLOW_INCLUDES = 0x0001;  // include packets are followed

struct PacketFilter : Object {  // freeMth is freePacketFilter
  Stream* srcStream;   // top of the include stack; null when there is no input
  Stream* dstStream;   // output stream, or null
  Tag matchTag;        // tag bits a selected packet must have
  Tag matchMask;       // which tag bits are compared
  int16_t sense;       // 1: matching packets are offered to the actions; 0: the others are
  uint16_t flags;      // PF_FOLLOW_INCLUDES
};

// A handler gets the input, the output (or null), a copy of the packet's header that is valid
// during the call, and the walk's argument. It consumes exactly numBytes payload bytes (reading,
// copying or skipping them) and returns 0 to go on, non-zero to stop the walk with failure.
typedef int (*PacketHandler)(Stream* in, Stream* out, PacketHeader* hdr, void* arg);

// One entry of an action table; a table ends with an entry whose handler is null. The first
// entry whose mask and value fit the packet's tag word wins; mask 0 fits every packet.
struct PacketAction {
  uint32_t tagValue;      // tag word a packet must have under the mask
  uint32_t tagMask;       // tag bits compared
  PacketHandler handler;  // null ends the table
};

// A new filter over the packet file in (null: none; "-": standard input), writing to the file out
// (null: none; "-": standard output), with the match text (null: every packet); null after a
// message.
PacketFilter* newPacketFilter(const char* in, const char* out, const char* match);

// Pops all inputs, pads the output to an even length and closes it, frees the filter.
void freePacketFilter(PacketFilter* pf);

// Walks the input, with its includes, to its end; 0 when all of it was consumed, 1 when the walk
// stopped on a failure (reported). Packets that no action takes are copied to the output when
// the copy switch is 1, else dropped.
int filterPackets(PacketFilter* pf, const PacketAction* actions, void* arg);

// Copies every packet of in to out, without matching and without following includes; 0 or 1.
int copyPackets(Stream* in, Stream* out);

// Sets the copy switch of the program (initially 1); only 1 turns copying on.
void copyNoMatchPackets(int n);

// Parses a match text into the filter's match (null: every packet matches); 0, or 1 when the
// text is not accepted.
int initMatch(PacketFilter* pf, const char* text);
