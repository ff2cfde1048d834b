// Polygons from the viewer's coordinates to pixels: clipping at the near plane, perspective
// projection, and scan conversion into spans of pixels whose centres lie inside the polygon,
// with 1 / z and any number of colour channels interpolated along the way.
#pragma once

#include "render/Frame.h"
#include "runtime/AccVector.h"

// The colour channels a vertex carries: the ambient colour, then one colour per light, each
// red, green and blue.
constexpr int MAX_CHANNELS = 3 * (1 + MAX_LIGHTS);

// A vertex in the viewer's coordinates with its channels.
struct RVert {
  double x, y, z;
  float ch[MAX_CHANNELS];
};

// The pixels of one row that a polygon covers: columns x0 to x0 + n - 1 of the row, with 1 / z
// of each and, when the polygon carries channels, nch channels per pixel one pixel after the
// other.
struct Span {
  int row, x0, n;
  const double* invz;
  const float* ch;
  int nch;
};
typedef void (*SpanSink)(const Span& s, void* arg);

// Where the row's centre line meets an edge of the polygon being filled.
struct Crossing {
  double x;     // the crossing
  double invz;  // 1 / z there
  int edge;     // the edge, from vertex edge to edge + 1
  double t;     // how far along it
};

// One edge of a side of an outline that goes down once and up once (from its top to its
// bottom and back: every convex outline), for the row walk: the edge from vertex k to k + 1,
// the rows it holds (centres from ylo up to yhi), and where a row's centre line crosses it
// without a division: x0 + (yc - y0) * slope, within eps of the crossing fillClipped uses.
struct SideEdge {
  int k;
  double ylo, yhi;
  double x0, y0, slope, eps;
};

// A projected vertex: pixel coordinates, 1 / z and channels (the clip against the guard band).
struct ScreenVert {
  double x, y, w;
  float ch[MAX_CHANNELS];
};

// Scratch space of the rasterizer, kept over a run: it grows with the largest polygon and the
// picture width, never per polygon. The vectors are used for their room (AccVector::grow);
// what they hold lasts from one call to the next only as the calls below say.
struct Raster {
  Frame* frame;
  AccVector<RVert> clipped;        // the polygon cut at the near plane
  AccVector<double> sx, sy, sw;    // its projection: x, y and 1 / z per vertex
  AccVector<Crossing> cross;       // one row's crossings
  AccVector<ScreenVert> guard[2];  // the projection cut to the guard band, and the cut before
  AccVector<SideEdge> sides[2];    // the two sides of an outline the row walk takes
  double* spanInvz;                // one row of 1 / z
  float* spanCh;                   // one row of channels
  bool stop;                       // set by a span sink: the fill ends after its span
  float* tileFloor;                // per tile of the picture the least depth in it (floorTiles)
  int tileCols, tileRows;
  float* blockFloor;               // the same per block of TILE_BLOCK x TILE_BLOCK tiles
  int blockCols;
};

// The tiles of tileFloor: squares of TILE pixels from the top left corner, in blocks of
// TILE_BLOCK tiles a side.
constexpr int TILE = 16;
constexpr int TILE_BLOCK = 4;

void initRaster(Raster& r, Frame& f);
void freeRaster(Raster& r);

// Cuts the polygon of n vertices (a ring: the last one joins the first) to the part at z of
// near or more; the result is in r.clipped, its vertex count returned (0 when nothing is left).
int clipNear(Raster& r, const RVert* v, int n, int nch, double near);

// Projects r.clipped's first n vertices and hands every covered span to the sink, in order
// down the rows, until the sink sets r.stop. A pixel is covered when its centre lies inside the
// polygon by the even-odd rule, or on its left or top edge, so polygons that share an edge
// cover each pixel along it once.
//
// A projection reaching far beyond the picture (a vertex just past the near plane, or a scene
// of huge coordinates) is first cut, in floating point, to a guard band around it, so that
// every coordinate the fill and the outline go on with is of a size whose rounding stays well
// below a pixel, and every conversion to a pixel number is in range. Polygons within the band,
// the common case, are drawn from their projection as it is.
//
// An outline that goes down once and up once, which every convex polygon's does, is walked row
// by row along its two sides; any other is filled by the even-odd rule over all its edges
// (fillClippedAnyOutline, which gives the same spans for the outlines the walk takes).
void fillClipped(Raster& r, int n, int nch, SpanSink sink, void* arg);
void fillClippedAnyOutline(Raster& r, int n, int nch, SpanSink sink, void* arg);

// The shadow counts of a light: where the polygon covers a pixel (as fillClipped covers it) and
// its 1 / z there, as fillClipped interpolates it, is above the pixel's depth times factor,
// delta is added to the pixel's count.
struct CountTarget {
  const float* depth;  // the frame's depth buffer
  int16_t* counts;     // the light's counts
  int16_t delta;
  double factor;
};

// Sets the least depth of every tile from the frame's depth buffer, which countClipped then
// takes as final: call it after the last change to the depth and before the first count.
void floorTiles(Raster& r);

// Adds r.clipped's first n vertices, projected (and cut as above), to the counts. Without
// channels, and for an outline the row walk takes, 1 / z comes from the polygon's plane, one
// multiplication and addition a pixel; a pixel whose comparison with the depth lies closer to
// the threshold than the two values can differ is decided on the interpolated value, so the
// counts are those of fillClipped's spans exactly. A polygon taller than a tile is passed over
// a block row or a tile row at a time wherever it lies behind (beyond the factor) the farthest
// surface of the blocks or tiles it crosses there.
void countClipped(Raster& r, int n, const CountTarget& target);

// Draws the outline of r.clipped's first n vertices, projected (and cut as above), in one
// colour over the picture, whatever lies there.
void outlineClipped(Raster& r, int n, rgba8 color);
