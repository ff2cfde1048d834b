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
  uint32_t tagMask;       // tag bits compared: TAG_MAJOR_MASK, TAG_TYPE_MASK, 0 ...
  PacketHandler handler;  // null ends the table
};

// The handler that drops a packet: skips its payload; 0, or 1 when the skip failed.
int skipPacket(Stream* in, Stream* out, PacketHeader* hdr, void* arg);

// Why an observed walk stopped (PacketObserver::fault).
enum PacketFault {
  PF_HEADER,        // a header cannot be read (the stream has said why)
  PF_NAME_UNREAD,   // an include packet's name is longer than the stream buffer, or the file
                    // ends where it should start
  PF_NAME_CUT,      // the file ends inside an include packet's name (the stream has said so)
  PF_NAME_NO_NUL,   // an include packet's name does not end inside its payload
  PF_INCLUDE_OPEN,  // the file an include packet names cannot be read (pacInclude has said why)
  PF_HANDLER,       // the handler failed (for a packet no action takes: its copy or skip)
  PF_PAYLOAD        // the handler returned without taking its payload exactly: the file ends
                    // inside it (the stream has said so), or it took more or fewer bytes
};

// What a walk tells an observer, each call with the walk's argument. Offsets are bytes from the
// start of the packet's own file, in 64 bits; depth is 0 in the filter's input and one more in
// each file an include packet brings in. Any call may be null.
struct PacketObserver {
  // A header has been read, before the packet (include packets too) is handled.
  void (*packet)(void* arg, const PacketHeader* hdr, int64_t offset, int depth);
  // An include packet's name has been read, before its file is opened: the name (valid during
  // the call), or null when the packet names no file.
  void (*includeEntered)(void* arg, const char* name, int depth);
  // An included file has ended; depth is its own.
  void (*includeEnded)(void* arg, int depth);
  // The walk stops at the packet at offset, for the reason given (hdr is null for PF_HEADER).
  // The filter prints none of its own messages in an observed walk: this call stands in for them.
  void (*fault)(void* arg, PacketFault fault, const PacketHeader* hdr, int64_t offset);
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

// filterPackets with an observer. A handler may fail without a message of its own here, and a
// payload that a skip took past the end of the file is found at its own packet, by a look at
// the byte after it.
int observePackets(PacketFilter* pf, const PacketAction* actions, void* arg, const PacketObserver* obs);

// Copies every packet of in to out, without matching and without following includes; 0 or 1.
int copyPackets(Stream* in, Stream* out);

// Sets the copy switch of the program (initially 1); only 1 turns copying on.
void copyNoMatchPackets(int n);

// Parses a match text into the filter's match (null: every packet matches); 0, or 1 when the
// text is not accepted.
int initMatch(PacketFilter* pf, const char* text);
