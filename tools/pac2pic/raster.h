// Polygons from the viewer's coordinates to pixels: clipping at the near plane, perspective
// projection, and scan conversion into spans of pixels whose centres lie inside the polygon,
// with 1 / z and any number of colour channels interpolated along the way.
#pragma once

#include "tools/pac2pic/Frame.h"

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

// Scratch space of the rasterizer, kept over a run: it grows with the largest polygon and the
// picture width, never per polygon.
struct Raster {
  Frame* frame;
  RVert* clipped;    // the polygon cut at the near plane
  int clipRoom;
  double* sx;        // its projection: x, y and 1 / z per vertex
  double* sy;
  double* sw;
  struct Crossing* cross;
  int crossRoom;
  double* spanInvz;  // one row of 1 / z
  float* spanCh;     // one row of channels
};

void initRaster(Raster& r, Frame& f);
void freeRaster(Raster& r);

// Cuts the polygon of n vertices (a ring: the last one joins the first) to the part at z of
// near or more; the result is in r.clipped, its vertex count returned (0 when nothing is left).
int clipNear(Raster& r, const RVert* v, int n, int nch, double near);

// Projects r.clipped's first n vertices and hands every covered span to the sink. A pixel is
// covered when its centre lies inside the polygon by the even-odd rule, or on its left or top
// edge, so polygons that share an edge cover each pixel along it once.
void fillClipped(Raster& r, int n, int nch, SpanSink sink, void* arg);

// Draws the outline of r.clipped's first n vertices, projected, in one colour over the
// picture, whatever lies there.
void outlineClipped(Raster& r, int n, rgba8 color);
