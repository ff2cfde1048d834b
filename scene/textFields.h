// What the text forms of shader and table descriptors share: a word split into a field name and
// its values, decimal numbers, and the identifier the first word gives.
#pragma once

#include <cstdint>

#include "packet/aTo.h"

namespace scene {

// One word split at "=", "," and line ends: the field name and its values. The caller's word is
// not changed: the split is made in a copy.
class FieldWord {
 public:
  explicit FieldWord(const char* word);
  ~FieldWord();
  FieldWord(const FieldWord&) = delete;
  FieldWord& operator=(const FieldWord&) = delete;

  bool empty() const { return n_ == 0; }
  const char* name() const { return parts_[0]; }
  bool is(const char* field) const;  // the name, case ignored
  int values() const { return n_ - 1; }
  const char* value(int i) const { return parts_[1 + i]; }
  // Reports prefix and then the parts of the word, name first, each followed by a blank, on
  // one line: "<prefix>link 3 4 \n".
  void report(const char* prefix) const;

 private:
  char* buf_;
  char* parts_[ARG_MAXWORDS + 1];
  int n_ = 0;
};

// A decimal integer after blanks, with an optional sign, up to the first other character;
// wrapping in 32 bits.
int32_t decimalValue(const char* text);

// The identifier the first word of a text form gives: the word read as a number (aToInt) when
// it begins with a digit, else lookup(word).
int firstWordId(const char* word, int (*lookup)(const char* name));

}  // namespace scene
