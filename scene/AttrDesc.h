// Attribute descriptors: small self-describing records that begin with a common 10-byte head
// (type, flags, total length, link). A descriptor is kept in memory exactly as it stands in a
// file, packed and little-endian, so that lists carry unknown bytes unchanged and compare
// descriptors byte for byte; it may start at any byte of a descriptor block. Its fields are read
// and changed through the accessors here and beside each kind (ShaderDesc.h, TableDesc.h,
// LightList.h), never through a struct.
#pragma once

#include <cstdint>

#include "runtime/byteOrder.h"

using AttrDesc = uint8_t;  // the first byte of a descriptor

// Descriptor types.
enum : int16_t {
  ATTR_NULL = 1,    // no attribute: stands on disk for an empty entry
  ATTR_SHADER = 2,  // ShaderDesc
  ATTR_LIGHT = 3,   // LightAttrDesc
  ATTR_TABLE = 4    // TableDesc
};

constexpr uint16_t DESC_SINGLE = 0x0001;  // flags: allocated by itself, freed with its list
constexpr int32_t DESC_HEAD_SIZE = 10;

// Offsets of the head.
constexpr int DESC_TYPE = 0, DESC_FLAGS = 2, DESC_LENGTH = 4, DESC_LINK = 8;

inline int16_t descType(const AttrDesc* d) { return getLE16s(d + DESC_TYPE); }
inline uint16_t descFlags(const AttrDesc* d) { return getLE16(d + DESC_FLAGS); }
inline int32_t descLength(const AttrDesc* d) { return getLE32s(d + DESC_LENGTH); }
inline int16_t descLink(const AttrDesc* d) { return getLE16s(d + DESC_LINK); }

inline void setDescType(AttrDesc* d, int16_t v) { putLE16s(d + DESC_TYPE, v); }
inline void setDescFlags(AttrDesc* d, uint16_t v) { putLE16(d + DESC_FLAGS, v); }
inline void setDescLength(AttrDesc* d, int32_t v) { putLE32s(d + DESC_LENGTH, v); }
inline void setDescLink(AttrDesc* d, int16_t v) { putLE16s(d + DESC_LINK, v); }

// Writes a head at d.
inline void initDescHead(AttrDesc* d, int16_t type, uint16_t flags, int32_t length, int16_t link) {
  setDescType(d, type);
  setDescFlags(d, flags);
  setDescLength(d, length);
  setDescLink(d, link);
}

// The shortest descriptor of a type, the bytes its fields take (a table descriptor with an empty
// name); 0 for a type the format does not have. Longer descriptors are carried whole.
constexpr int32_t minDescLength(int16_t type) {
  switch (type) {
    case ATTR_NULL:
      return 10;
    case ATTR_SHADER:
      return 30;
    case ATTR_LIGHT:
      return 18;
    case ATTR_TABLE:
      return 39;
    default:
      return 0;
  }
}

// Whether the descriptor links to another attribute of a list: types 2, 3 and 4 carry links
// that list operations renumber; a null descriptor's link means nothing.
constexpr bool descHasLink(int16_t type) { return type == ATTR_SHADER || type == ATTR_LIGHT || type == ATTR_TABLE; }
