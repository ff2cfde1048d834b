// Near-plane polygons: the polygons that close a cap list's shadow volumes at the camera's near
// plane, and what the two projections of a cap polygon (shdclp0.cpp, shdclp1.cpp) share with
// them: the cap polygon at hand, scratch points, and the working batch.
#pragma once

#include <cstdint>

#include "packet/PacketFilter.h"
#include "scene/PolyList.h"
#include "shadow/shdMath.h"
#include "shadow/shdwLits.h"

// The near-plane polygons of a cap list, in shadow lists of at most 2000 polygons and 1999
// vertices; 0, or 1 after a failure (reported).
int shdclppl(PolyList* cap, Stream* out, PacketHeader* hdr);

struct ClipState {
  Stream* dstStream;         // the output
  float nearCl;              // z of the near plane
  PolyList* cap;             // the cap list
  const float* ovl;          // its vertex values
  int varknt;                // values a vertex
  const PolyDesc* oldPD;     // the cap polygon at hand
  const ShadowLight* thisLight;  // its light
  Vec3f* polyv;              // the cap polygon's positions
  int polyRoom;              // points polyv holds
  float zMin, zMax;          // the least and the greatest z among them
  int numv;                  // the cut polygon's point count
  int room;                  // points the scratch arrays oldv, dirv and vald hold
  int newRoom;               // points newv holds
  Vec3f* oldv;               // room for a cut polygon
  const Vec3f* cutv;         // the cut polygon: oldv, or polyv when nothing was cut away
  Vec3f* dirv;               // the direction toward the light from each point of cutv
  uint8_t* vald;             // 1 for a point valid for the projection at hand
  Vec3f* newv;               // the projected points
  bool swept;                // newv holds points swept along the plane by a light along it
  PolyList* newPL;           // the working list
  int vertRoom;              // vertices its vertex list holds
  int bCount;                // polygons in the working list
  int vCount;                // vertices in the working list
  int pCount;                // near-plane polygons made for this cap list so far; numbers them
};

extern ClipState clip;

// The position of the cap polygon's vertex k.
Vec3f clipVertex(int k);

// Room for m points in oldv, dirv and vald, and for the walk's 2m + 1 points in newv.
void clipRoom(int m);

// Fetches the positions of the cap polygon at hand into polyv, and their least and greatest z.
void loadCapPolygon();

// The cap polygon at hand cut at the near plane into cutv: side > 0 keeps its part at z >= near,
// side < 0 its part at z <= near, closed by repeating the first point. numv and the result are
// the number of points, 0 when nothing is left.
int cutAtNear(int side);

// The projections of the n = numv points of cutv whose validity vald gives: all of them when all
// are valid, else the outline completed by bisection points where validity changes (sense > 0:
// valid is dirv.z > 0, else dirv.z < 0), or by the valid point swept across the plane where its
// light runs along the plane (dirv.z = 0). Returns the number of points in newv.
int projectPoints(int sense);

// Appends the first n points of newv as a near-plane polygon, in reverse order when reversed
// (a swept outline in the order that faces the viewer); 0, or 1 after a failed write.
int appendNearPolygon(int n, bool reversed);
