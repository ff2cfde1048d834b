// The edge table of one cap list: its distinct end points and one record per edge, light and
// attribute, counting how often cap polygons run along the edge in each direction. Edges that
// two cap polygons share in opposite directions cancel; the rest are silhouette edges.
//
// Points are found through a hash table, and each edge in a chain kept at the lower of its two
// point indices, so a list of e edges costs time proportional to e; the records, the points and
// their order are those of a search of the records in order. One table at a time (module
// state).
#pragma once

#include <cstdint>

#include "scene/PolyList.h"
#include "shadow/shdMath.h"

struct EdgeRec {
  int16_t light;  // light number of the polygon's shader (sp)
  int16_t attr;   // the polygon's attribute index
  int32_t count;  // uses from a to b minus uses from b to a
  int32_t a;      // index of the first end point
  int32_t b;      // index of the second end point
  int32_t next;   // the table's own: the next edge in the chain of the lower end point, or -1
};

// Begins an empty table for about edgeUses uses: it starts at room for the edges and points that
// many uses of a closed surface make, and grows as it fills. addedge and addVertex need a table
// begun.
void beginEdgeList(int32_t edgeUses);

// Builds the table of a cap list: every edge (k - 1, k) of every polygon, in order, each corner
// of a polygon looked up once (the same table as addedge for every edge gives). 0, or 1 after a
// message when a polygon's attribute is no shadow shader.
int mkEdgeList(PolyList* cap);

// Records a use of the edge from P to Q; an edge whose two ends are equal is not recorded.
void addedge(Vec3f p, Vec3f q, int16_t attr, int16_t light);

// The index of p among the points, added when new; existed says whether it was there. Points are
// equal when their three floats are: -0.0 equals 0.0, and a point with a NaN equals none.
int32_t addVertex(Vec3f p, bool* existed);

const EdgeRec* edgeRecords(int32_t* count);
const Vec3f* edgePoints(int32_t* count);

void freeEdgeList();

// Finds points and edges by searching the records in order instead, and mkEdgeList looks up
// both points of every edge (for comparison; the table is the same, only slower).
void useLinearEdgeSearch(bool on);
