// The scene data model: attribute lists and their descriptors, vertex lists, polygon lists and
// facet arrays, light lists, cameras and bump counts, with their packet readers and writers.
#pragma once

#include "scene/AttrDesc.h"
#include "scene/AttrList.h"
#include "scene/AttrTypes.h"
#include "scene/BumpCnt.h"
#include "scene/Camera.h"
#include "scene/HomArray.h"
#include "scene/LightList.h"
#include "scene/PolyList.h"
#include "scene/ShaderDesc.h"
#include "scene/TableDesc.h"
#include "scene/VertList.h"
#include "scene/Vertex.h"
#include "scene/listCount.h"

// Releases what every reader and writer state holds (current lists, the lists written last, the
// current camera and its override, the attribute types), in the order a program ends with them.
void freeSceneState();
