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
  double* spanInvz;                // one row of 1 / z
  float* spanCh;                   // one row of channels
};

void initRaster(Raster& r, Frame& f);
void freeRaster(Raster& r);

// Cuts the polygon of n vertices (a ring: the last one joins the first) to the part at z of
// near or more; the result is in r.clipped, its vertex count returned (0 when nothing is left).
int clipNear(Raster& r, const RVert* v, int n, int nch, double near);

// Projects r.clipped's first n vertices and hands every covered span to the sink. A pixel is
// covered when its centre lies inside the polygon by the even-odd rule, or on its left or top
// edge, so polygons that share an edge cover each pixel along it once.
//
// A projection reaching far beyond the picture (a vertex just past the near plane, or a scene
// of huge coordinates) is first cut, in floating point, to a guard band around it, so that
// every coordinate the fill and the outline go on with is of a size whose rounding stays well
// below a pixel, and every conversion to a pixel number is in range. Polygons within the band,
// the common case, are drawn from their projection as it is.
void fillClipped(Raster& r, int n, int nch, SpanSink sink, void* arg);

// Draws the outline of r.clipped's first n vertices, projected (and cut as above), in one
// colour over the picture, whatever lies there.
void outlineClipped(Raster& r, int n, rgba8 color);
