// The line reader and the text-to-value converters.
#include "packet/aTo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/getArgs.h"
#include "runtime/nameCmp.h"

// Turns lines of a text file into words and words into numbers. One shared state serves the whole
// reader: initArgs binds the file, each parseArgs or parseArgsW call overwrites the current words,
// and the argvTo converters take whatever word list they are given. The integer converters stack
// up, aToFlags on aToVal on aToInt on aToU, so a bad number at any level is reported once, by
// aToU, with the current line number.
FILE* argFp = nullptr;
char* argVec[ARG_MAXWORDS + 1] = {};
int argCnt = 0;
int argLineNum = 0;
const char* argPrompt = nullptr;

namespace {

// The words in argVec point into this buffer, so they last only until the next line is read.
char argLine[ARG_LINESIZE];

// Reads lines until one holds words, split by getArgv (seps null) or getArgw.
int readArgs(int minimum, const char* seps) {
  for (;;) {
    if (argPrompt) {
      fputs(argPrompt, stdout);
      // Without the flush, a prompt with no line feed could stay in the stdout buffer while fgets
      // waits.
      fflush(stdout);
    }
    if (!argFp || !fgets(argLine, ARG_LINESIZE, argFp)) {
      if (minimum > 0) Error("line %d: premature EOF!\n", argLineNum);
      return 1;
    }
    // Counted before blank and "#" lines are dropped, so messages give the true place in the file.
    ++argLineNum;
    if (seps) {
      // The line feed ends the line, whatever the separators are.
      argLine[strcspn(argLine, "\n")] = 0;
      argCnt = getArgw(argLine, ARG_MAXWORDS, argVec, seps);
    } else {
      argCnt = getArgv(argLine, ARG_MAXWORDS, argVec);
    }
    // The count is tested first because argVec[0] is no word when the line is empty.
    if (argCnt == 0 || argVec[0][0] == '#') continue;
    return checkArgs(minimum);
  }
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

void initArgs(FILE* fp) {
  argFp = fp;
  argCnt = 0;
  argVec[0] = nullptr;
  argLineNum = 0;
  argPrompt = nullptr;
}

void freeArgs() {}

int parseArgs(int minimum) { return readArgs(minimum, nullptr); }

int parseArgsW(int minimum, const char* seps) { return readArgs(minimum, seps); }

int parseString(char* text, int minimum, const char* seps, int* count, char** words) {
  *count = getArgw(text, ARG_MAXWORDS, words, seps);
  if (*count < minimum) {
    Error("parseArgsW: expecting at least %d args, got %d\n", minimum, *count);
    return 1;
  }
  return 0;
}

int checkArgs(int minimum) {
  if (argCnt < minimum) {
    Error("line %d: syntax error - %d arguments expected\n", argLineNum, minimum);
    return 1;
  }
  return 0;
}

int aToU(const char* text, uint32_t* value) {
  const char* p = skipBlanks(text);
  uint32_t base = 10;
  if (p[0] == '0') {
    if (p[1] == 'x' || p[1] == 'X') {
      base = 16;
      p += 2;
    } else {
      // The leading 0 stays in the text and adds nothing: "017" gives 1 * 8 + 7 = 15.
      base = 8;
    }
  }
  uint32_t v = 0;
  for (; *p && *p != ' ' && *p != '\t'; ++p) {
    int d = digitValue(*p);
    // Letters map up to 35, so this test also turns away an 8 in an octal number or a "g" in a
    // hexadecimal one.
    if (d < 0 || static_cast<uint32_t>(d) >= base) {
      Error("line %d: aToU: bad integer '%s'\n", argLineNum, text);
      *value = 0;
      return 1;
    }
    v = v * base + static_cast<uint32_t>(d);
  }
  *value = v;
  return 0;
}

int aToInt(const char* text, int32_t* value) {
  const char* p = skipBlanks(text);
  bool neg = *p == '-';
  if (neg) ++p;
  uint32_t u;
  if (aToU(p, &u)) {
    *value = 0;
    return 1;
  }
  *value = static_cast<int32_t>(neg ? 0u - u : u);
  return 0;
}

int aToVal(const NamedValue* table, const char* text, int32_t* value) {
  // A null table is allowed and leaves only the integer reading.
  for (const NamedValue* e = table; e && e->name; ++e) {
    if (nameCmp(e->name, text) == 0) {
      *value = e->value;
      return 0;
    }
  }
  return aToInt(text, value);
}

int aToFlags(const NamedValue* table, char* text, int32_t* value) {
  int32_t v = 0;
  for (char* term = text;;) {
    char* bar = strchr(term, '|');
    if (bar) *bar = 0;
    int32_t t;
    int bad = aToVal(table, term, &t);
    // Restored before the failure test, so the caller's text is whole on both exits.
    if (bar) *bar = '|';
    if (bad) {
      *value = 0;
      return 1;
    }
    v |= t;
    if (!bar) break;
    term = bar + 1;
  }
  *value = v;
  return 0;
}

int aToArray(int kind, void* dst, int count) {
  if (count < 1) {
    Error("aToArray: count <= 0 (%d)\n", count);
    return 1;
  }
  uint8_t* d = static_cast<uint8_t*>(dst);
  for (;;) {
    // Starts on a fresh line, so words left on the current one are not used.
    if (parseArgs(1)) return 1;
    for (int i = 0; i < argCnt; ++i) {
      if (kind == 'f') {
        float f = static_cast<float>(strtod(argVec[i], nullptr));
        memcpy(d, &f, sizeof f);
        d += sizeof f;
      }
      // Stops in mid-line once count is met; further words there are ignored.
      if (--count == 0) return 0;
    }
  }
}

int argvToFixed(int count, char** words, int32_t* dst) {
  for (int i = 0; i < count; ++i) {
    // "1.5" becomes 98304, and "-0.00001" (about -0.66 after scaling) becomes 0.
    double x = std::trunc(strtod(words[i], nullptr) * 65536.0);
    // Numbers beyond the 16.16 range saturate (a conversion out of range is undefined).
    if (std::isnan(x)) dst[i] = 0;
    else if (x >= 2147483647.0) dst[i] = INT32_MAX;
    else if (x <= -2147483648.0) dst[i] = INT32_MIN;
    else dst[i] = static_cast<int32_t>(x);
  }
  return 0;
}

int argvToFloat(int count, char** words, float* dst) {
  for (int i = 0; i < count; ++i) dst[i] = static_cast<float>(strtod(words[i], nullptr));
  return 0;
}

int argvToShort(int count, char** words, int16_t* dst) {
  for (int i = 0; i < count; ++i) {
    long v = strtol(words[i], nullptr, 10);
    // Keeps the low 16 bits, so "40000" is stored as -25536.
    dst[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(v)));
  }
  return 0;
}
