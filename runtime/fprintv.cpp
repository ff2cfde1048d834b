// The formatted printer under Error: one conversion per segment of the format.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/Error.h"

const char* parseFmt(const char* pos, char* type) {
  bool inConv = false;
  char intKind = 'i';
  for (; *pos; ++pos) {
    char c = *pos;
    if (!inConv) {
      if (c == '%') inConv = true;
      continue;
    }
    switch (c) {
      case 's': *type = 's'; return pos + 1;
      case 'c': case 'd': case 'o': case 'u': case 'x': *type = intKind; return pos + 1;
      case 'e': case 'f': case 'g': *type = 'f'; return pos + 1;
      case 'l': intKind = 'l'; break;
      case '%': inConv = false; intKind = 'i'; break;
      default: break;   // flags, digits, '.', '-'
    }
  }
  *type = 0;
  return pos;
}

namespace {

// A segment is handed to the C library only when it is plain text, doubled percent signs and one
// conversion the library reads the same way; anything else is printed as it stands, so a stray
// character inside a conversion can never make the library read an argument of another type.
bool wellFormed(const char* seg, size_t len) {
  size_t i = 0;
  for (;;) {
    while (i < len && seg[i] != '%') ++i;
    if (i >= len) return false;          // a conversion segment always ends in one
    if (i + 1 < len && seg[i + 1] == '%') { i += 2; continue; }
    break;
  }
  ++i;
  while (i < len && strchr("-+ #0", seg[i])) ++i;
  while (i < len && seg[i] >= '0' && seg[i] <= '9') ++i;
  if (i < len && seg[i] == '.') {
    ++i;
    while (i < len && seg[i] >= '0' && seg[i] <= '9') ++i;
  }
  bool isLong = false;
  while (i < len && seg[i] == 'l') { ++i; isLong = true; }
  // "%ls" and "%lc" would make the C library read wide characters.
  if (isLong && i < len && (seg[i] == 's' || seg[i] == 'c')) return false;
  return i == len - 1;
}

}  // namespace

void fprintv(FILE* stream, const char* format, va_list args) {
  // Segments are copied out rather than cut in place, so a format in read-only memory is fine.
  char local[512];
  va_list ap;
  va_copy(ap, args);
  const char* pos = format;
  while (*pos) {
    char type = 0;
    const char* end = parseFmt(pos, &type);
    size_t len = static_cast<size_t>(end - pos);
    if (type == 0) {
      fwrite(pos, 1, len, stream);
      pos = end;
      continue;
    }
    bool ok = wellFormed(pos, len) && len < sizeof local;
    if (ok) {
      memcpy(local, pos, len);
      local[len] = 0;
    }
    switch (type) {
      case 'f': { double v = va_arg(ap, double); if (ok) fprintf(stream, local, v); break; }
      case 'i': { int v = va_arg(ap, int); if (ok) fprintf(stream, local, v); break; }
      case 'l': { long v = va_arg(ap, long); if (ok) fprintf(stream, local, v); break; }
      case 's': { const char* v = va_arg(ap, const char*); if (ok) fprintf(stream, local, v); break; }
      default: break;
    }
    if (!ok) fwrite(pos, 1, len, stream);
    pos = end;
  }
  va_end(ap);
}
