// The model's materials as shader descriptors.
#pragma once

#include <assimp/scene.h>

#include <cstdint>

#include "scene/AttrList.h"
#include "scene/listCount.h"

// The attribute list of the model: one Gouraud shader for each material, in the model's order
// (at most LIST_COUNT_MAX - 1 of them; a mesh of a later material uses the first), and with ground a
// last one, of the ground square. A material's shader takes
//   colour  its diffuse colour, alpha its opacity (default white, opaque);
//   ka      the mean of its ambient colour (an ambient colour that is missing or black gives
//           nothing: gouraud's 0.375);
//   kd      1 - ka, so that a fully lit face shows the diffuse colour, but not below gouraud's
//           0.625, so that light and shade always show;
//   ks      the mean of its specular colour times the shininess strength (default 0);
//   sp      its shininess, rounded (default 0).
// Values that are not finite count as missing; colours and ka, ks are held to 0 ... 1 and sp
// to 0 ... 32767.
AttrList* modelShaders(const aiScene* scene, bool ground);

// The attribute index of the faces of a mesh of material k.
int16_t materialAttr(const AttrList* shaders, bool ground, unsigned k);
