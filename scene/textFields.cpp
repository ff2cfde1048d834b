// Field words and numbers of the descriptor text forms.
#include "scene/textFields.h"

#include <cstring>

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "runtime/nameCmp.h"

namespace scene {

// Splits descriptor words into a field name and values, and reads the numbers in them. A FieldWord
// owns a copy of its word and its parts point into that copy, so name() and value() are good only
// while the object lives.
FieldWord::FieldWord(const char* word) {
  size_t len = strlen(word);
  buf_ = static_cast<char*>(getBytes(len + 1));
  memcpy(buf_, word, len + 1);
  parts_[0] = nullptr;
  parseString(buf_, 0, "=,\n", &n_, parts_);
}

FieldWord::~FieldWord() { freeBytes(buf_); }

bool FieldWord::is(const char* field) const { return n_ > 0 && nameCmp(parts_[0], field) == 0; }

void FieldWord::report(const char* prefix) const {
  // Room for the prefix, the newline and the terminator; each part then adds its length and one
  // blank.
  size_t len = strlen(prefix) + 2;
  for (int i = 0; i < n_; ++i) len += strlen(parts_[i]) + 1;
  char* line = static_cast<char*>(getBytes(len));
  char* at = line;
  at = stpcpy(at, prefix);
  for (int i = 0; i < n_; ++i) {
    at = stpcpy(at, parts_[i]);
    *at++ = ' ';
  }
  stpcpy(at, "\n");
  Error("%s", line);
  freeBytes(line);
}

int32_t decimalValue(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  uint32_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = v * 10u + static_cast<uint32_t>(*p - '0');
  // Unsigned arithmetic makes overflow wrap: "4294967297" gives 1.
  return static_cast<int32_t>(neg ? 0u - v : v);
}

int firstWordId(const char* word, int (*lookup)(const char* name)) {
  // A sign is not a digit, so "-3" goes to lookup as a name.
  if (word[0] >= '0' && word[0] <= '9') {
    int32_t v;
    aToInt(word, &v);
    return v;
  }
  return lookup(word);
}

}  // namespace scene
