// Packets: the 8-byte header (tag and payload length), the alignment of headers on even
// offsets, and include packets, which name another packet file to be read in their place.
//
// A packet file is a sequence of packets and nothing else: a header, numBytes payload bytes, and
// one pad byte when the payload ends at an odd offset. There is no file header or trailer; an
// empty file holds no packets. Numbers are little-endian.
#pragma once

#include <cstdint>
#include <cstdio>

#include "packet/Stream.h"
#include "runtime/byteOrder.h"

struct PacketFilter;

struct Tag {
  uint8_t major;   // packet type
  uint8_t minor;   // sub-type, meaning depends on the major type
  int16_t value;   // grouping value chosen by the writer
};

struct PacketHeader {
  Tag tag;
  int32_t numBytes;  // payload length, without the header and without any pad byte
};

constexpr int32_t PACKET_HEADER_SIZE = 8;

// Major types the programs know.
enum : uint8_t {
  PAC_CAMERA = 6,
  PAC_LIGHTLIST = 7,
  PAC_ATTRLIST = 9,
  PAC_VERTLIST = 10,
  PAC_SIMPLEPOLYS = 11,
  PAC_INDEXPOLYS = 12,
  PAC_BUMPCNT = 15,
  PAC_HOMARRAY = 16,  // minor 1: a facet array
  PAC_INCLUDE = 255   // payload: a file name and a NUL byte
};

// Include stacks deeper than this are refused (the bottom input counts as one level).
constexpr int PACINCLUDE_MAXDEPTH = 32;

inline Tag getTag(const PacketHeader* hdr) { return hdr->tag; }

inline Tag initTag(Tag* tag, int major, int minor, int value) {
  tag->major = static_cast<uint8_t>(major);
  tag->minor = static_cast<uint8_t>(minor);
  tag->value = static_cast<int16_t>(value);
  return *tag;
}

inline Tag makeTag(int major, int minor, int value) {
  Tag t;
  return initTag(&t, major, minor, value);
}

// A tag as the 32-bit word major + minor * 256 + value * 65536, and back.
inline uint32_t tagWord(Tag t) {
  return static_cast<uint32_t>(t.major) | static_cast<uint32_t>(t.minor) << 8 |
         static_cast<uint32_t>(static_cast<uint16_t>(t.value)) << 16;
}
inline Tag wordTag(uint32_t w) {
  return makeTag(static_cast<int>(w & 0xff), static_cast<int>(w >> 8 & 0xff),
                 static_cast<int16_t>(static_cast<uint16_t>(w >> 16)));
}

// Masks of the tag word: the major type alone, and the major and minor types.
constexpr uint32_t TAG_MAJOR_MASK = 0xFF;
constexpr uint32_t TAG_TYPE_MASK = 0xFFFF;

// The 8 header bytes of a file, and back.
inline void decodePacketHeader(const uint8_t* p, PacketHeader* hdr) {
  hdr->tag.major = p[0];
  hdr->tag.minor = p[1];
  hdr->tag.value = getLE16s(p + 2);
  hdr->numBytes = getLE32s(p + 4);
}
inline void encodePacketHeader(uint8_t* p, const PacketHeader* hdr) {
  p[0] = hdr->tag.major;
  p[1] = hdr->tag.minor;
  putLE16s(p + 2, hdr->tag.value);
  putLE32s(p + 4, hdr->numBytes);
}

// Skips the pad byte before a header when totBytes is odd; 0, or 1 when the skip failed. The end
// of the input in place of the pad byte is no failure: a file may end without it.
int alignSrcStream(Stream* s);

// Writes the pad byte (0) before a header when totBytes is odd; 0, or 1 when no room could be made.
int alignDstStream(Stream* s);

// Reads the next packet header of an input: aligns, takes the 8 bytes and checks the length.
// 0: a header in *hdr; 1: the input has ended cleanly; -1: a damaged or unreadable input
// (reported, STREAM_ERROR set).
int getPacketHeader(Stream* s, PacketHeader* hdr);

// Aligns the output and writes the 8 header bytes; 0, or 1 when no room could be made.
int putPacketHeader(Stream* s, const PacketHeader* hdr);

// Writes a header and reserves and commits numBytes payload bytes in the stream buffer; the
// pointer to them, which the caller fills before its next operation on the stream, or null. The
// payload must fit into the buffer.
uint8_t* putSmallPacket(Stream* s, int major, int minor, int value, int32_t numBytes);

// Writes an include packet naming file; 0 or 1.
int putPacInclude(Stream* s, const char* file);

// Opens the packet file name ("-": standard input; else the name, then the name in the directory
// of the setting PACPATH) and pushes it onto the filter's include stack; 0, or 1 after a message.
// A file that is already being read further down the stack, and a stack of PACINCLUDE_MAXDEPTH
// files, are refused: an include loop would never end.
int pacInclude(PacketFilter* pf, const char* name);

// Pops the top of the filter's include stack, closing its descriptor unless it is 0; 1 when the
// stack is empty afterwards, else 0.
int popSrcStream(PacketFilter* pf);

// Prints the header on one line of out, with the names of its major and minor types when given.
void dumpPacketHeader(const PacketHeader* hdr, const char* majorName, const char* minorName, FILE* out);
