// The polygons of a scene gathered into meshes for a model file: one mesh for each surface,
// in the right-handed coordinates model files use.
//
// A scene is in the viewer's coordinates (x to the right, y up, z away from the eye): model
// files keep x and y and count z toward the eye, so a vertex (x, y, z) becomes (x, y, -z), its
// normal likewise, and each polygon's corners go the other way round, so that its outline
// still turns counterclockwise seen from the side it faces. The closing corner of a polygon
// (its first one again) is not repeated; a polygon of fewer than 3 corners is left out.
#pragma once

#include <cstdint>

#include "runtime/AccVector.h"

// What the polygons of one mesh share.
struct MeshKey {
  bool shadow;        // shadow polygons of umbragen
  int light;          // shadow: the light's number
  int facing;         // shadow: +1 facing the viewer, -1 facing away
  uint8_t color[4];   // ordinary: the shader's colour
};

struct SceneMesh {
  MeshKey key;
  AccVector<float> pos;        // 3 values a vertex
  AccVector<float> normal;     // 3 values a vertex, where the scene's vertices have normals
  bool normals;                // every vertex has its normal
  AccVector<uint32_t> starts;  // the first corner of each face in corners, and one past the last
  AccVector<uint32_t> corners; // vertex numbers
  // The polygon list the mesh last took vertices from (counted from 1 in the order read), and
  // which vertices of its vertex list it holds.
  int64_t list;
  AccVector<int32_t> taken;    // per vertex of that list, the mesh's vertex or -1
};

struct SceneMeshes {
  AccVector<SceneMesh*> meshes;
  int64_t polygons;            // gathered
};

// Reads the scene file name ("-": standard input) through the scene library and gathers its
// ordinary polygons, or with shadows only the shadow polygons. A scene that cannot be read, or
// a vertex list that cannot give positions, ends the run (13).
void gatherScene(const char* name, bool shadows, SceneMeshes& out);

void freeSceneMeshes(SceneMeshes& m);
