// Facing classification: the shadow list of a working list.
#pragma once

#include <cstdint>

#include "scene/AttrList.h"
#include "scene/PolyList.h"

// The shadow list of a working list (a cap list or a batch of side or near-plane polygons): the
// same polygons and vertex numbers with vertices (x, y, 0, 0, z), each polygon given a shadow
// shader marked as facing the viewer (shader flags 0) or facing away from it (0x10). The working
// list's attribute list is compressed and its vertices turned to floats. One reference is held
// for the caller.
PolyList* shddirpl(PolyList* w);

// The shadow attribute list of a working attribute list, given which attributes polygons facing
// the viewer (front) and facing away (back) use: entry i a shadow shader copy of attribute i,
// facing (front set) or backfacing (only back set), or empty; then a backfacing second copy of
// each attribute used both ways. map receives, for each attribute used facing away, the index
// its backfacing polygons take.
AttrList* addRearFacingAttrs(AttrList* al, const uint8_t* front, const uint8_t* back, int16_t* map);
