// Near-plane clipping, projection and scan conversion.
#include "tools/pac2pic/raster.h"

#include <algorithm>
#include <cmath>

#include "runtime/getBytes.h"

// Turns a polygon into spans of pixels or into an outline. clipNear leaves the cut ring in
// r.clipped, and fillClipped or outlineClipped then projects it from there, so initRaster comes
// first and clipNear before either of them, with its returned count passed on as n. The clip,
// projection and crossing arrays share one capacity, clipRoom, while the span arrays hold one
// picture row. Depth travels as 1 / z because that, unlike z, changes linearly across the picture.
struct Crossing {
  double x;     // where the row's centre line meets the edge
  double invz;  // 1 / z there
  int edge;     // the edge, from vertex edge to edge + 1
  double t;     // how far along it
};

namespace {

// Old contents are not carried over, so this may only be called before a new polygon is written.
// The five arrays are made and freed together, which is why one null test speaks for all.
void growClip(Raster& r, int n) {
  if (n <= r.clipRoom) return;
  if (r.clipped) {
    freeBytes(r.clipped);
    freeBytes(r.sx);
    freeBytes(r.sy);
    freeBytes(r.sw);
    freeBytes(r.cross);
  }
  // At least doubling keeps reallocations rare: from 16, a need of 18 gives 32 and a need of 40
  // gives 40.
  r.clipRoom = std::max(n, 2 * r.clipRoom);
  const size_t k = static_cast<size_t>(r.clipRoom);
  r.clipped = static_cast<RVert*>(getLBytes(k * sizeof(RVert)));
  r.sx = static_cast<double*>(getLBytes(k * sizeof(double)));
  r.sy = static_cast<double*>(getLBytes(k * sizeof(double)));
  r.sw = static_cast<double*>(getLBytes(k * sizeof(double)));
  r.cross = static_cast<Crossing*>(getLBytes(k * sizeof(Crossing)));
}

void lerpVert(RVert& out, const RVert& a, const RVert& b, double t, int nch) {
  out.x = a.x + (b.x - a.x) * t;
  out.y = a.y + (b.y - a.y) * t;
  out.z = a.z + (b.z - a.z) * t;
  // Channels from nch on are left unset.
  for (int c = 0; c < nch; ++c) out.ch[c] = static_cast<float>(a.ch[c] + (b.ch[c] - a.ch[c]) * t);
}

// The first column (or row) whose centre lies at v or beyond, kept within lo and hi: v may
// lie far outside the picture (points projected from near the eye's plane).
int firstCentre(double v, int lo, int hi) {
  // Pixel k has its centre at k + 0.5: v = 2.5 gives 2, v = 2.6 gives 3.
  const double c = std::ceil(v - 0.5);
  // Written as a negation so that a NaN also ends up at lo.
  if (!(c > lo)) return lo;
  if (c > hi) return hi;
  return static_cast<int>(c);
}

// Divides by z, so the vertices must already be clipped at a near distance above 0. Rows count
// downward while y points up, hence the minus for sy.
void project(Raster& r, int n) {
  const Frame& f = *r.frame;
  for (int k = 0; k < n; ++k) {
    const RVert& v = r.clipped[k];
    r.sw[k] = 1.0 / v.z;
    r.sx[k] = f.cx + f.focal * v.x * r.sw[k];
    r.sy[k] = f.cy - f.focal * v.y * r.sw[k];
  }
}

// One pixel's position along a span, as a fraction from its left crossing.
inline double spanFraction(double xc, const Crossing& a, const Crossing& b) { return (xc - a.x) / (b.x - a.x); }

}  // namespace

void initRaster(Raster& r, Frame& f) {
  r.frame = &f;
  r.clipped = nullptr;
  r.clipRoom = 0;
  r.sx = r.sy = r.sw = nullptr;
  r.cross = nullptr;
  r.crossRoom = 0;
  // Spans are kept within the picture's columns, so one row's width is enough for both arrays.
  r.spanInvz = static_cast<double*>(getLBytes(static_cast<uint64_t>(f.xRes) * sizeof(double)));
  r.spanCh = static_cast<float*>(getLBytes(static_cast<uint64_t>(f.xRes) * MAX_CHANNELS * sizeof(float)));
  growClip(r, 16);
}

void freeRaster(Raster& r) {
  freeBytes(r.clipped);
  freeBytes(r.sx);
  freeBytes(r.sy);
  freeBytes(r.sw);
  freeBytes(r.cross);
  freeBytes(r.spanInvz);
  freeBytes(r.spanCh);
  r.clipped = nullptr;
  r.clipRoom = 0;
}

// Walks the ring edge by edge, keeping each inside vertex and adding a point where an edge crosses
// the plane. With near 2, a triangle with z of 1, 3, 3 becomes four vertices: a crossing, the two
// inside corners and a second crossing. v must not point into r.clipped, which is overwritten and
// may be reallocated here.
int clipNear(Raster& r, const RVert* v, int n, int nch, double near) {
  // Each edge gives at most two vertices.
  growClip(r, 2 * n + 2);
  int m = 0;
  for (int k = 0; k < n; ++k) {
    const RVert& p = v[k];
    const RVert& q = v[(k + 1) % n];
    const bool pIn = p.z >= near, qIn = q.z >= near;
    if (pIn) r.clipped[m++] = p;
    if (pIn != qIn) {
      RVert& c = r.clipped[m++];
      // The two ends lie on different sides of the plane, so the divisor is not 0.
      lerpVert(c, p, q, (near - p.z) / (q.z - p.z), nch);
      // Set exactly, so that rounding cannot leave the point in front of the plane.
      c.z = near;
    }
  }
  return m >= 3 ? m : 0;
}

// For each row, finds where the edges cross its centre line, sorts the crossings and fills between
// pairs. n must be at least 1. The sink gets pointers into scratch rows that the next span
// overwrites, so it has to use or copy the values before it returns.
void fillClipped(Raster& r, int n, int nch, SpanSink sink, void* arg) {
  const Frame& f = *r.frame;
  project(r, n);
  double top = r.sy[0], bottom = r.sy[0];
  for (int k = 1; k < n; ++k) {
    top = std::min(top, r.sy[k]);
    bottom = std::max(bottom, r.sy[k]);
  }
  // row1 is exclusive: a polygon from 1.2 to 3.5 covers rows 1 and 2, as the centre of row 3 lies
  // on its bottom edge.
  const int row0 = firstCentre(top, 0, f.yRes), row1 = firstCentre(bottom, 0, f.yRes);
  for (int row = row0; row < row1; ++row) {
    const double yc = row + 0.5;
    int nc = 0;
    for (int k = 0; k < n; ++k) {
      const int k1 = k + 1 == n ? 0 : k + 1;
      const double ya = r.sy[k], yb = r.sy[k1];
      // Half-open in y, so that a vertex on the centre line counts once.
      if (!((ya <= yc && yc < yb) || (yb <= yc && yc < ya))) continue;
      // Level edges fail the test above, so yb - ya is not 0 here.
      const double t = (yc - ya) / (yb - ya);
      // An edge adds at most one crossing per row, so nc stays within n and the array's room.
      Crossing& c = r.cross[nc++];
      c.x = r.sx[k] + (r.sx[k1] - r.sx[k]) * t;
      c.invz = r.sw[k] + (r.sw[k1] - r.sw[k]) * t;
      c.edge = k;
      c.t = t;
    }
    std::sort(r.cross, r.cross + nc, [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    // Between one pair and the next lies outside, which is how concave polygons get their gaps.
    for (int i = 0; i + 1 < nc; i += 2) {
      const Crossing& a = r.cross[i];
      const Crossing& b = r.cross[i + 1];
      const int x0 = firstCentre(a.x, 0, f.xRes), x1 = firstCentre(b.x, 0, f.xRes);
      // Past this test a centre lies at or right of a.x and left of b.x, so spanFraction does not
      // divide by 0.
      if (x0 >= x1) continue;
      float ca[MAX_CHANNELS], cb[MAX_CHANNELS];
      // Without channels ca and cb stay unset, and the loops below do not read them.
      if (nch > 0) {
        const RVert& a0 = r.clipped[a.edge];
        const RVert& a1 = r.clipped[a.edge + 1 == n ? 0 : a.edge + 1];
        const RVert& b0 = r.clipped[b.edge];
        const RVert& b1 = r.clipped[b.edge + 1 == n ? 0 : b.edge + 1];
        for (int c = 0; c < nch; ++c) {
          ca[c] = static_cast<float>(a0.ch[c] + (a1.ch[c] - a0.ch[c]) * a.t);
          cb[c] = static_cast<float>(b0.ch[c] + (b1.ch[c] - b0.ch[c]) * b.t);
        }
      }
      for (int x = x0; x < x1; ++x) {
        const double s = spanFraction(x + 0.5, a, b);
        r.spanInvz[x - x0] = a.invz + (b.invz - a.invz) * s;
        // Pixels are packed nch floats apart, not MAX_CHANNELS.
        float* out = r.spanCh + static_cast<size_t>(x - x0) * static_cast<size_t>(nch);
        for (int c = 0; c < nch; ++c) out[c] = static_cast<float>(ca[c] + (cb[c] - ca[c]) * s);
      }
      sink(Span{row, x0, x1 - x0, r.spanInvz, r.spanCh, nch}, arg);
    }
  }
}

namespace {

// Cuts the line from (x0, y0) to (x1, y1) to the picture; false when none of it is inside.
bool clipLine(double& x0, double& y0, double& x1, double& y1, double w, double h) {
  // t0 and t1 bound the part still inside, and each border narrows it. From x = -10 to 30 in a
  // width of 20, the left border gives t0 = 0.25 and the right one t1 = 0.75, leaving 0 to 20.
  double t0 = 0.0, t1 = 1.0;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0, w - x0, y0, h - y0};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this border, so it is wholly on one side of it.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the line comes in across this border, a positive one that it goes out.
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  // Held back in ax and ay because the new end point still needs the old x0 and y0.
  const double ax = x0 + dx * t0, ay = y0 + dy * t0;
  x1 = x0 + dx * t1;
  y1 = y0 + dy * t1;
  x0 = ax;
  y0 = ay;
  return true;
}

void drawLine(Frame& f, double x0, double y0, double x1, double y1, rgba8 color) {
  if (!clipLine(x0, y0, x1, y1, f.xRes, f.yRes)) return;
  // Stepping along the longer axis moves at most one pixel at a time, so the line has no gaps.
  const double len = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
  const int steps = static_cast<int>(std::ceil(len));
  for (int i = 0; i <= steps; ++i) {
    const double t = steps ? static_cast<double>(i) / steps : 0.0;
    // A cut end may lie exactly on the right or bottom border, one past the last pixel, and is
    // pulled back in.
    const int x = std::min(f.xRes - 1, std::max(0, static_cast<int>(std::floor(x0 + (x1 - x0) * t))));
    const int y = std::min(f.yRes - 1, std::max(0, static_cast<int>(std::floor(y0 + (y1 - y0) * t))));
    f.picture[static_cast<size_t>(y) * static_cast<size_t>(f.xRes) + static_cast<size_t>(x)] = color;
  }
}

}  // namespace

// Repeats the projection, so it works with or without a fillClipped before it. Depth is neither
// tested nor changed.
void outlineClipped(Raster& r, int n, rgba8 color) {
  project(r, n);
  for (int k = 0; k < n; ++k) {
    const int k1 = k + 1 == n ? 0 : k + 1;
    drawLine(*r.frame, r.sx[k], r.sy[k], r.sx[k1], r.sy[k1], color);
  }
}
