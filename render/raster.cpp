// Near-plane clipping, projection and scan conversion.
#include "render/raster.h"

#include <algorithm>
#include <cmath>

#include "runtime/getBytes.h"

namespace {

// The guard band: the picture grown by this many pixels on every side. A projection inside it
// is filled and outlined as it is; one that reaches beyond is cut to it first. At this size
// the rounding of a coordinate (2^-12 of a pixel) stays far below a pixel, and a vertex must
// lie some 10^9 times farther to the side than ahead of the eye to reach the band.
constexpr double GUARD = 1099511627776.0;  // 2^40

// Beyond this the difference of two coordinates may overflow: a projection that reaches so
// far (only a field of view of almost nothing makes one) is left out.
constexpr double FAR_OUT = 1e300;

void lerpVert(RVert& out, const RVert& a, const RVert& b, double t, int nch) {
  out.x = a.x + (b.x - a.x) * t;
  out.y = a.y + (b.y - a.y) * t;
  out.z = a.z + (b.z - a.z) * t;
  for (int c = 0; c < nch; ++c) out.ch[c] = static_cast<float>(a.ch[c] + (b.ch[c] - a.ch[c]) * t);
}

// The first column (or row) whose centre lies at v or beyond, kept within lo and hi: v may
// lie far outside the picture (points projected from near the eye's plane).
int firstCentre(double v, int lo, int hi) {
  const double c = std::ceil(v - 0.5);
  if (!(c > lo)) return lo;
  if (c > hi) return hi;
  return static_cast<int>(c);
}

// One pixel's position along a span, as a fraction from its left crossing.
inline double spanFraction(double xc, const Crossing& a, const Crossing& b) { return (xc - a.x) / (b.x - a.x); }

// Cuts the polygon of n screen vertices at the line x = bound (alongY: y = bound), keeping the
// side above it (or below); the vertex count of the result in out, which has room for 2n.
int cutAt(const ScreenVert* in, int n, ScreenVert* out, bool alongY, double bound, bool above, int nch) {
  int m = 0;
  for (int k = 0; k < n; ++k) {
    const ScreenVert& a = in[k];
    const ScreenVert& b = in[k + 1 == n ? 0 : k + 1];
    const double ca = alongY ? a.y : a.x, cb = alongY ? b.y : b.x;
    const bool aIn = above ? ca >= bound : ca <= bound, bIn = above ? cb >= bound : cb <= bound;
    if (aIn) out[m++] = a;
    if (aIn != bIn) {
      const double t = (bound - ca) / (cb - ca);
      ScreenVert& c = out[m++];
      c.x = alongY ? a.x + (b.x - a.x) * t : bound;
      c.y = alongY ? bound : a.y + (b.y - a.y) * t;
      c.w = a.w + (b.w - a.w) * t;
      for (int i = 0; i < nch; ++i) c.ch[i] = static_cast<float>(a.ch[i] + (b.ch[i] - a.ch[i]) * t);
    }
  }
  return m;
}

// The projection of r.clipped's n vertices into r.sx, r.sy and r.sw, cut to the guard band
// when it reaches beyond (then r.clipped's channels are those of the cut polygon); the vertex
// count, or 0 when nothing is left.
int project(Raster& r, int n, int nch) {
  const Frame& f = *r.frame;
  r.sx.grow(n);
  r.sy.grow(n);
  r.sw.grow(n);
  double* sx = r.sx.items;
  double* sy = r.sy.items;
  double* sw = r.sw.items;
  const double left = -GUARD, right = f.xRes + GUARD, top = -GUARD, bottom = f.yRes + GUARD;
  bool inside = true;
  for (int k = 0; k < n; ++k) {
    const RVert& v = r.clipped.items[k];
    sw[k] = 1.0 / v.z;
    sx[k] = f.cx + f.focal * v.x * sw[k];
    sy[k] = f.cy - f.focal * v.y * sw[k];
    if (!(std::fabs(sx[k]) <= FAR_OUT && std::fabs(sy[k]) <= FAR_OUT)) return 0;
    inside = inside && sx[k] >= left && sx[k] <= right && sy[k] >= top && sy[k] <= bottom;
  }
  if (inside) return n;

  r.guard[0].grow(n);
  ScreenVert* a = r.guard[0].items;
  for (int k = 0; k < n; ++k) {
    a[k].x = sx[k];
    a[k].y = sy[k];
    a[k].w = sw[k];
    for (int i = 0; i < nch; ++i) a[k].ch[i] = r.clipped.items[k].ch[i];
  }
  struct Side {
    bool alongY;
    double bound;
    bool above;
  };
  const Side sides[4] = {{false, left, true}, {false, right, false}, {true, top, true}, {true, bottom, false}};
  int m = n;
  int from = 0;
  for (const Side& side : sides) {
    r.guard[1 - from].grow(2 * m);
    m = cutAt(r.guard[from].items, m, r.guard[1 - from].items, side.alongY, side.bound, side.above, nch);
    from = 1 - from;
    if (m < 3) return 0;
  }
  // The room of the near-plane cut may be smaller than the result; its entries are not kept.
  r.clipped.grow(m);
  r.sx.grow(m);
  r.sy.grow(m);
  r.sw.grow(m);
  const ScreenVert* c = r.guard[from].items;
  for (int k = 0; k < m; ++k) {
    r.sx.items[k] = c[k].x;
    r.sy.items[k] = c[k].y;
    r.sw.items[k] = c[k].w;
    for (int i = 0; i < nch; ++i) r.clipped.items[k].ch[i] = c[k].ch[i];
  }
  return m;
}

}  // namespace

void initRaster(Raster& r, Frame& f) {
  r = Raster{};
  r.frame = &f;
  r.spanInvz = static_cast<double*>(getLBytes(static_cast<uint64_t>(f.xRes) * sizeof(double)));
  r.spanCh = static_cast<float*>(getLBytes(static_cast<uint64_t>(f.xRes) * MAX_CHANNELS * sizeof(float)));
  r.clipped.grow(16);
  r.sx.grow(16);
  r.sy.grow(16);
  r.sw.grow(16);
  r.cross.grow(16);
}

void freeRaster(Raster& r) {
  r.clipped.release();
  r.sx.release();
  r.sy.release();
  r.sw.release();
  r.cross.release();
  for (AccVector<ScreenVert>& g : r.guard) g.release();
  freeBytes(r.spanInvz);
  freeBytes(r.spanCh);
  r.spanInvz = nullptr;
  r.spanCh = nullptr;
}

int clipNear(Raster& r, const RVert* v, int n, int nch, double near) {
  // Each edge gives at most two vertices.
  r.clipped.grow(2 * n + 2);
  RVert* out = r.clipped.items;
  int m = 0;
  for (int k = 0; k < n; ++k) {
    const RVert& p = v[k];
    const RVert& q = v[(k + 1) % n];
    const bool pIn = p.z >= near, qIn = q.z >= near;
    if (pIn) out[m++] = p;
    if (pIn != qIn) {
      RVert& c = out[m++];
      lerpVert(c, p, q, (near - p.z) / (q.z - p.z), nch);
      c.z = near;
    }
  }
  return m >= 3 ? m : 0;
}

void fillClipped(Raster& r, int n, int nch, SpanSink sink, void* arg) {
  const Frame& f = *r.frame;
  n = project(r, n, nch);
  if (n == 0) return;
  r.cross.grow(n);
  const double* sx = r.sx.items;
  const double* sy = r.sy.items;
  const double* sw = r.sw.items;
  const RVert* clipped = r.clipped.items;
  Crossing* cross = r.cross.items;
  double top = sy[0], bottom = sy[0];
  for (int k = 1; k < n; ++k) {
    top = std::min(top, sy[k]);
    bottom = std::max(bottom, sy[k]);
  }
  const int row0 = firstCentre(top, 0, f.yRes), row1 = firstCentre(bottom, 0, f.yRes);
  for (int row = row0; row < row1; ++row) {
    const double yc = row + 0.5;
    int nc = 0;
    for (int k = 0; k < n; ++k) {
      const int k1 = k + 1 == n ? 0 : k + 1;
      const double ya = sy[k], yb = sy[k1];
      // Half-open in y, so that a vertex on the centre line counts once.
      if (!((ya <= yc && yc < yb) || (yb <= yc && yc < ya))) continue;
      const double t = (yc - ya) / (yb - ya);
      Crossing& c = cross[nc++];
      c.x = sx[k] + (sx[k1] - sx[k]) * t;
      c.invz = sw[k] + (sw[k1] - sw[k]) * t;
      c.edge = k;
      c.t = t;
    }
    std::sort(cross, cross + nc, [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    for (int i = 0; i + 1 < nc; i += 2) {
      const Crossing& a = cross[i];
      const Crossing& b = cross[i + 1];
      const int x0 = firstCentre(a.x, 0, f.xRes), x1 = firstCentre(b.x, 0, f.xRes);
      if (x0 >= x1) continue;
      float ca[MAX_CHANNELS], cb[MAX_CHANNELS];
      if (nch > 0) {
        const RVert& a0 = clipped[a.edge];
        const RVert& a1 = clipped[a.edge + 1 == n ? 0 : a.edge + 1];
        const RVert& b0 = clipped[b.edge];
        const RVert& b1 = clipped[b.edge + 1 == n ? 0 : b.edge + 1];
        for (int c = 0; c < nch; ++c) {
          ca[c] = static_cast<float>(a0.ch[c] + (a1.ch[c] - a0.ch[c]) * a.t);
          cb[c] = static_cast<float>(b0.ch[c] + (b1.ch[c] - b0.ch[c]) * b.t);
        }
      }
      for (int x = x0; x < x1; ++x) {
        const double s = spanFraction(x + 0.5, a, b);
        r.spanInvz[x - x0] = a.invz + (b.invz - a.invz) * s;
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
  double t0 = 0.0, t1 = 1.0;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0, w - x0, y0, h - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const double ax = x0 + dx * t0, ay = y0 + dy * t0;
  x1 = x0 + dx * t1;
  y1 = y0 + dy * t1;
  x0 = ax;
  y0 = ay;
  return true;
}

void drawLine(Frame& f, double x0, double y0, double x1, double y1, rgba8 color) {
  if (!clipLine(x0, y0, x1, y1, f.xRes, f.yRes)) return;
  const double len = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
  const int steps = static_cast<int>(std::ceil(len));
  for (int i = 0; i <= steps; ++i) {
    const double t = steps ? static_cast<double>(i) / steps : 0.0;
    const int x = std::min(f.xRes - 1, std::max(0, static_cast<int>(std::floor(x0 + (x1 - x0) * t))));
    const int y = std::min(f.yRes - 1, std::max(0, static_cast<int>(std::floor(y0 + (y1 - y0) * t))));
    f.picture[static_cast<size_t>(y) * static_cast<size_t>(f.xRes) + static_cast<size_t>(x)] = color;
  }
}

}  // namespace

void outlineClipped(Raster& r, int n, rgba8 color) {
  n = project(r, n, 0);
  const double* sx = r.sx.items;
  const double* sy = r.sy.items;
  for (int k = 0; k < n; ++k) {
    const int k1 = k + 1 == n ? 0 : k + 1;
    drawLine(*r.frame, sx[k], sy[k], sx[k1], sy[k1], color);
  }
}
