// The most entries a scene list holds. Every count of a list (attributes, vertices, polygons,
// vertex numbers, lights, facet entries) is a 16-bit number in its packet and its record.
#pragma once

#include <cstdint>

constexpr int32_t LIST_COUNT_MAX = 32767;
