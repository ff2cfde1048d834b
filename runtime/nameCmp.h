// Small comparisons.
#pragma once

#include <cstddef>

// 0 when the names are equal ignoring the case of A to Z, 1 otherwise (not an ordering).
int nameCmp(const char* a, const char* b);

// 1 when the first count bytes of a and b are equal (count 0 gives 1), else 0.
int bytesMatch(const void* a, const void* b, size_t count);
