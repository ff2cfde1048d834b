// Equality of names without regard to case, and of byte ranges.
#include "runtime/nameCmp.h"

#include <cstring>

int nameCmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (!*a || !*b) return (*a || *b) ? 1 : 0;
    if (*a == *b) continue;
    char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return 1;
  }
}

int bytesMatch(const void* a, const void* b, size_t count) {
  return count == 0 || memcmp(a, b, count) == 0 ? 1 : 0;
}
