// Table descriptors: the template, names, the method selectors and the text form.
#include "scene/TableDesc.h"

#include <cstdlib>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "runtime/nameCmp.h"
#include "scene/textFields.h"

namespace {

// Builds table descriptors from words of text and writes them back as text. A descriptor starts as
// a fixed-size template, receives its fields, and is then copied by addNameToTD into a block long
// enough for its name. aToTableDesc and tableDescToA choose a converter by the table's kind, and
// the selectors hand out the uniform one for all kinds. A kind is the position of its name in this
// array, so the order of the names is part of the data format.
const char* const TABLE_NAMES[] = {"notype",     "specular", "texture",  "environment",
                                   "reflection", "spectrum", "dirlight", "shadow"};
// Must equal the number of names above, since it bounds both the search and the index check.
constexpr int TABLE_KINDS = 8;

bool knownKind(int kind) { return kind >= 0 && kind < TABLE_KINDS; }

// Up to three floats of a vector field, x first.
void setVector(AttrDesc* d, int at, const scene::FieldWord& w) {
  // Values after the third are ignored, and missing ones keep what the descriptor holds: "scale=2"
  // on a fresh template gives 2, 1, 1.
  for (int k = 0; k < w.values() && k < 3; ++k)
    putLEf32(d + at + 4 * k, static_cast<float>(strtod(w.value(k), nullptr)));
}

}  // namespace

AttrDesc* getTableDesc() {
  AttrDesc* d = static_cast<AttrDesc*>(getBytes(TABLEDESC_TEMPLATE_SIZE));
  for (int i = 0; i < TABLEDESC_TEMPLATE_SIZE; ++i) d[i] = 0;
  initDescHead(d, ATTR_TABLE, DESC_SINGLE, TABLEDESC_TEMPLATE_SIZE, -1);
  // With all bytes zeroed the scale would be 0, so it is set to 1 on the three axes.
  for (int k = 0; k < 3; ++k) setTdScale(d, k, 1.0f);
  return d;
}

AttrDesc* addNameToTD(const AttrDesc* tmpl, const char* name) {
  const size_t len = strlen(name);
  // Only the name's length is added, so the template size must already count the terminating zero.
  // An odd total then gets one pad byte.
  size_t size = TABLEDESC_TEMPLATE_SIZE + len;
  if (size & 1) ++size;
  AttrDesc* d = static_cast<AttrDesc*>(getLBytes(size));
  memcpy(d, tmpl, TABLEDESC_TEMPLATE_SIZE);
  memcpy(d + TD_NAME, name, len + 1);
  // Must follow the copy, which brings along the template's own length.
  setDescLength(d, static_cast<int32_t>(size));
  // The pad byte is covered by neither copy; without a pad this is the terminator, which stays
  // zero.
  d[size - 1] = 0;
  return d;
}

int getTableIDByName(const char* name) {
  for (int k = 0; k < TABLE_KINDS; ++k)
    if (nameCmp(TABLE_NAMES[k], name) == 0) return k;
  Error("getTableIDByName: Illegal table type (%s)\n", name);
  return -1;
}

const char* getTableNameByID(int kind) {
  if (knownKind(kind)) return TABLE_NAMES[kind];
  Error("getTableNameByID: Illegal table type (%d)\n", kind);
  return "";
}

AToDescMth getAToTDMth(int kind) {
  if (!knownKind(kind)) Error("getAToTDMth: unknown table ID (%d)\n", kind);
  return aToUniformTD;
}

DescToAMth getTDToAMth(int kind) {
  if (!knownKind(kind)) Error("getTDToAMth: unknown table ID (%d)\n", kind);
  return uniformTDToA;
}

AttrDesc* aToTableDesc(int count, char** words) {
  // aToUniformTD reads words[0] without a check of its own, so an empty line has to stop here.
  if (count < 1) {
    Error("aToTableDesc: missing table name\n");
    return nullptr;
  }
  return getAToTDMth(scene::firstWordId(words[0], getTableIDByName))(count, words);
}

AttrDesc* aToUniformTD(int count, char** words) {
  AttrDesc* tmpl = getTableDesc();
  setTdKind(tmpl, static_cast<int16_t>(scene::firstWordId(words[0], getTableIDByName)));
  char* name = nullptr;  // a copy of the last name given
  // Starts at 1 because words[0] is the kind. A field that is not understood is reported and the
  // rest are still read.
  for (int i = 1; i < count; ++i) {
    scene::FieldWord w(words[i]);
    if (w.empty()) continue;
    const bool one = w.values() == 1;
    if (w.is("name") || w.is("link")) {
      if (!one) {
        Error("aToUniformTD: illegal field in attribute list\n");
      } else if (w.is("link")) {
        setDescLink(tmpl, static_cast<int16_t>(scene::decimalValue(w.value(0))));
      } else {
        size_t len = strlen(w.value(0));
        if (name) freeBytes(name);
        // Copied because w lasts for one pass of the loop, while the name is needed after it. A
        // later name replaces an earlier one.
        name = static_cast<char*>(getBytes(len + 1));
        memcpy(name, w.value(0), len + 1);
      }
    } else if (w.is("repeat")) {
      // Words act in order on the same flags: "flags=0 repeat" ends with TD_REPEAT set, "repeat
      // flags=0" with it clear.
      setTdFlags(tmpl, static_cast<int16_t>(tdFlags(tmpl) | TD_REPEAT));
    } else if (w.is("norepeat")) {
      setTdFlags(tmpl, static_cast<int16_t>(tdFlags(tmpl) & ~TD_REPEAT));
    } else if (w.is("flags")) {
      // Unlike name and link, a field with several values is reported and its first value is still
      // used.
      if (!one) Error("aToUniformTD: illegal field in attribute list\n");
      if (w.values() >= 1) {
        int32_t f;
        aToInt(w.value(0), &f);
        setTdFlags(tmpl, static_cast<int16_t>(f));
      }
    } else if (w.is("scale")) {
      setVector(tmpl, TD_SCALE, w);
    } else if (w.is("offset")) {
      setVector(tmpl, TD_OFFSET, w);
    } else {
      Error("aToUniformTD: Illegal field in table attribute (%s)\n", w.name());
    }
  }
  // Done last because the size of the final block depends on the name, which may come anywhere in
  // the line.
  AttrDesc* d = addNameToTD(tmpl, name ? name : "");
  if (name) freeBytes(name);
  freeBytes(tmpl);
  return d;
}

int tableDescToA(FILE* out, const AttrDesc* d) {
  // The kind goes first, where aToTableDesc looks for it, and the converter adds the fields and
  // the line end.
  fprintf(out, "%s ", getTableNameByID(tdKind(d)));
  return getTDToAMth(tdKind(d))(out, d);
}

int uniformTDToA(FILE* out, const AttrDesc* d) {
  const int16_t f = tdFlags(d);
  // Uses the field names aToUniformTD reads. The flags widen with their sign, so -1 prints as
  // 0xffffffff.
  fprintf(out, "name=%s link=%d offset=%g,%g,%g scale=%g,%g,%g flags=0x%x %s\n", tdName(d), descLink(d),
          static_cast<double>(tdOffset(d, 0)), static_cast<double>(tdOffset(d, 1)), static_cast<double>(tdOffset(d, 2)),
          static_cast<double>(tdScale(d, 0)), static_cast<double>(tdScale(d, 1)), static_cast<double>(tdScale(d, 2)),
          static_cast<unsigned>(f), (f & TD_REPEAT) ? "repeat" : "norepeat");
  return 0;
}
