// The faces of the model as polygon groups: a vertex list of float vertices of 6 values and an
// indexed polygon list each, every group within the lists' 16-bit counts, written to the scene
// one group at a time after the one attribute list they share.
//
// Within a group, vertices whose six values (position and normal in the viewer's coordinates)
// are equal are one vertex: faces that meet share their corners, whatever else (texture
// coordinates, colours) the model kept apart. A face is one polygon, its corners in the order
// that makes its outline turn counterclockwise seen from the side its normals point to, the
// first corner repeated at the end. Consecutive corners that became one vertex are one corner;
// a face left with fewer than 3, or with a corner that is not a finite number, is left out.
//
// Memory is that of one group and a vertex map as long as the largest mesh, whatever the size
// of the model.
#pragma once

#include <cstdint>

#include "packet/Stream.h"
#include "scene/AttrList.h"
#include "scene/PolyList.h"
#include "scene/listCount.h"
#include "tools/mesh2pac/Model.h"

// The largest group: as many as a list holds, and a polygon of n corners takes n + 1 vertex
// numbers.
constexpr int32_t GROUP_MAX = LIST_COUNT_MAX;
constexpr int32_t CORNERS_MAX = GROUP_MAX - 1;

struct GroupCounts {
  int64_t polygons = 0;   // written
  int64_t groups = 0;     // written
  int64_t flat = 0;       // faces left out: fewer than 3 distinct corners
  int64_t notFinite = 0;  // faces left out: a corner not a finite number
  int64_t tooLarge = 0;   // faces left out: more than CORNERS_MAX corners
  int64_t pointsLines = 0;  // faces of 1 or 2 corners, left out
};

struct Groups {
  Stream* out;
  AttrList* shaders;      // the attribute list of every group (held)
  float* values;          // the group's vertices, 6 values each
  int32_t numVerts;
  int16_t* vertNums;      // the group's vertex numbers
  int32_t numVertNums;
  PolyDesc* polys;        // the group's polygons
  int32_t numPolys;
  int32_t* slots;         // the join table: vertex + 1, or 0 for a free slot
  int32_t* mapIdx;        // a mesh vertex's vertex in the group, or MAP_BAD
  uint32_t* mapGen;       // ... valid when equal to gen
  uint32_t mapRoom;
  uint32_t gen;
  int32_t* corners;       // one face's vertices
  Affine point;           // the current instance's map to the viewer's coordinates
  Affine normal;          // and that of its normals
  bool reverse;           // its faces' corners are taken in reverse order
  GroupCounts counts;
};

// Scratch space for groups of meshes of at most maxMeshVerts vertices.
void beginGroups(Groups& g, Stream* out, AttrList* shaders, uint32_t maxMeshVerts);
// Adds every face of an instance, toViewer carrying the model's coordinates into the viewer's;
// attr is the attribute index of its faces. 0, or 1 when a full group cannot be written.
int addInstance(Groups& g, const Instance& in, const Affine& toViewer, int16_t attr);
// Adds one polygon given in the viewer's coordinates, its corners in the order of the outline
// (counterclockwise seen from the side normal points to). 0, or 1 when writing fails.
int addPolygon(Groups& g, const Vec3d* corners, int n, Vec3d normal, int16_t attr);
// The polygons of the groups written and of the one being made.
inline int64_t polygonsSoFar(const Groups& g) { return g.counts.polygons + g.numPolys; }
// Writes the last group; 0, or 1 when writing fails.
int endGroups(Groups& g);
void freeGroups(Groups& g);
