// Cap polygons: the input walk's polygon-list callback and the coding of shadow attributes.
#pragma once

#include <cstdint>

#include "packet/PacketFilter.h"
#include "scene/AttrList.h"
#include "scene/PolyList.h"

// Writes the list to the output (unless shadows only) and appends, for every shadow-casting
// light, the polygons that face the light to that light's cap file. A list whose polygons are
// not all plain attribute indices of its attribute list, or whose vertices cannot be read as
// floats of six values, is refused. arg is the input walk's (shdinput.h).
int shdcappl(PolyList* pl, Stream* out, PacketHeader* hdr, void* arg);

// Fills codes (one per attribute of the list's attribute list) with the index each attribute's
// polygons take in the shadow attribute list, and returns that list: the grey shadow shader
// (128, 128, 128, 255) at 0 when a used shader is opaque or a used attribute is no shader (its
// polygons are drawn opaque), then one shadow shader per used shader of another alpha, with
// exactly its colour. Unused attributes keep code 1; used attributes that are no shader take 0.
// The polygons' attribute indices must have been checked.
AttrList* codeAttrs(PolyList* pl, int16_t* codes);
