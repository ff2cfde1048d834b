// Line tokenizers: words separated by blanks and commas, or by caller-given characters.
#include "runtime/getArgs.h"

#include <cstring>

#include "runtime/Error.h"

namespace {

// A word that begins with a double quote runs to the next one, which is cut off; scanning goes
// on after it, so what follows up to the next separator is dropped. False, after the message,
// when the quote is never closed.
bool quotedWord(char** pos, char** start) {
  if (**pos != '"') return true;
  *start = ++*pos;
  char* q = strchr(*pos, '"');
  if (!q) {
    Error("error: missing closing quote in argument\n");
    return false;
  }
  *q = 0;
  *pos = q + 1;
  return true;
}

}  // namespace

char* getArg(char* pos, char** word) {
  *word = nullptr;
  if (!pos) return nullptr;
  while (*pos == ' ' || *pos == '\t') ++pos;
  char* start = pos;
  if (!quotedWord(&pos, &start)) return nullptr;
  while (*pos && *pos != ',' && *pos != ' ' && *pos != '\t' && *pos != '\n' && *pos != '\r') ++pos;
  char c = *pos;
  if (c == ',' ) {
    *pos = 0;
    *word = start;
    return pos + 1;
  }
  if (c == ' ' || c == '\t') {
    *pos++ = 0;
    *word = start;
    while (*pos == ' ' || *pos == '\t') ++pos;
    if (*pos == ',') ++pos;
    return pos;
  }
  // A line feed, carriage return or the end finishes the line.
  *pos = 0;
  *word = *start ? start : nullptr;
  return nullptr;
}

char* getArgWt(char* pos, char** word, const char* seps) {
  *word = nullptr;
  if (!pos) return nullptr;
  bool isSep[256] = {};
  for (const unsigned char* s = reinterpret_cast<const unsigned char*>(seps); *s; ++s) isSep[*s] = true;
  auto sep = [&](char c) { return isSep[static_cast<unsigned char>(c)]; };
  while (*pos && sep(*pos)) ++pos;
  char* start = pos;
  if (!quotedWord(&pos, &start)) return nullptr;
  while (*pos && !sep(*pos)) ++pos;
  *word = *start ? start : nullptr;
  if (*pos) {
    *pos = 0;
    return pos + 1;
  }
  return pos;
}

namespace {

int split(char* text, int max, char** words, const char* seps) {
  int n = 0;
  char* pos = text;
  while (pos && n < max) {
    char* w;
    pos = seps ? getArgWt(pos, &w, seps) : getArg(pos, &w);
    if (!w) break;
    words[n++] = w;
  }
  return n;
}

}  // namespace

int getArgs(char* text, int max, char** words) { return split(text, max, words, nullptr); }

int getArgv(char* text, int max, char** words) {
  int n = split(text, max, words, nullptr);
  words[n] = nullptr;
  return n;
}

int getArgw(char* text, int max, char** words, const char* seps) {
  int n = split(text, max, words, seps);
  words[n] = nullptr;
  return n;
}
