// Table descriptors (attribute type 4): a named table (a texture or other map) with its kind,
// placement and repetition; 39 bytes and the name, rounded up to an even length. Their text form
// is "texture name=wood.img scale=2,2 repeat"; the converters are the type-4 methods of the
// attribute type registry. Every kind uses the same ("uniform") methods.
#pragma once

#include <cstdint>
#include <cstdio>

#include "scene/AttrDesc.h"
#include "scene/AttrTypes.h"

constexpr int32_t TABLEDESC_TEMPLATE_SIZE = 39;  // the template, with an empty name
// Offsets after the head.
constexpr int TD_KIND = 10, TD_FLAGS = 12, TD_SCALE = 14, TD_OFFSET = 26, TD_NAME = 38;

// Table kinds.
enum {
  TABLE_NOTYPE = 0,
  TABLE_SPECULAR = 1,
  TABLE_TEXTURE = 2,
  TABLE_ENVIRONMENT = 3,
  TABLE_REFLECTION = 4,
  TABLE_SPECTRUM = 5,
  TABLE_DIRLIGHT = 6,
  TABLE_SHADOW = 7
};

constexpr int16_t TD_REPEAT = 0x0001;  // table flags: the table repeats

inline int16_t tdKind(const AttrDesc* d) { return getLE16s(d + TD_KIND); }
inline int16_t tdFlags(const AttrDesc* d) { return getLE16s(d + TD_FLAGS); }
inline float tdScale(const AttrDesc* d, int k) { return getLEf32(d + TD_SCALE + 4 * k); }
inline float tdOffset(const AttrDesc* d, int k) { return getLEf32(d + TD_OFFSET + 4 * k); }
// The name, NUL-terminated inside the descriptor (the reader refuses a descriptor without).
inline const char* tdName(const AttrDesc* d) { return reinterpret_cast<const char*>(d + TD_NAME); }

inline void setTdKind(AttrDesc* d, int16_t v) { putLE16s(d + TD_KIND, v); }
inline void setTdFlags(AttrDesc* d, int16_t v) { putLE16s(d + TD_FLAGS, v); }
inline void setTdScale(AttrDesc* d, int k, float v) { putLEf32(d + TD_SCALE + 4 * k, v); }
inline void setTdOffset(AttrDesc* d, int k, float v) { putLEf32(d + TD_OFFSET + 4 * k, v); }

// A new 39-byte template: flags 1, link -1, kind 0, table flags 0, scale 1, 1, 1, offset 0, 0,
// 0, an empty name.
AttrDesc* getTableDesc();
// A new descriptor from the template with the name: 39 + its length bytes, one more when that is
// odd (a further zero byte).
AttrDesc* addNameToTD(const AttrDesc* tmpl, const char* name);

// The kind of a name (case ignored), or -1 after "getTableIDByName: Illegal table type
// (%s)\n"; the name of a kind, or "" after "getTableNameByID: Illegal table type (%d)\n".
int getTableIDByName(const char* name);
const char* getTableNameByID(int kind);

// Text to descriptor (null after "aToTableDesc: missing table name\n" for no words) and
// descriptor to text; the registry's type-4 methods.
AttrDesc* aToTableDesc(int count, char** words);
int tableDescToA(FILE* out, const AttrDesc* d);

AToDescMth getAToTDMth(int kind);
DescToAMth getTDToAMth(int kind);
AttrDesc* aToUniformTD(int count, char** words);
int uniformTDToA(FILE* out, const AttrDesc* d);
