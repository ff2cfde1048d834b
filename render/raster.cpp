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

// A vertex's position and its first nch channels: the others are never read.
inline void copyVert(RVert& out, const RVert& v, int nch) {
  out.x = v.x;
  out.y = v.y;
  out.z = v.z;
  for (int c = 0; c < nch; ++c) out.ch[c] = v.ch[c];
}

// The first column (or row) whose centre lies at v or beyond, kept within lo and hi: v may
// lie far outside the picture (points projected from near the eye's plane).
int firstCentre(double v, int lo, int hi) {
  // ceil(d) is above lo exactly when d is, and above hi when d is; between them d rounds up
  // from its integer part.
  const double d = v - 0.5;
  if (!(d > lo)) return lo;
  if (d > hi) return hi;
  const int c = static_cast<int>(d);
  return c < d ? c + 1 : c;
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
  r.tileCols = (f.xRes + TILE - 1) / TILE;
  r.tileRows = (f.yRes + TILE - 1) / TILE;
  r.tileFloor = static_cast<float*>(
      getLBytes(static_cast<uint64_t>(r.tileCols) * static_cast<uint64_t>(r.tileRows) * sizeof(float)));
  r.blockCols = (r.tileCols + TILE_BLOCK - 1) / TILE_BLOCK;
  const uint64_t blockRows = static_cast<uint64_t>((r.tileRows + TILE_BLOCK - 1) / TILE_BLOCK);
  r.blockFloor = static_cast<float*>(getLBytes(static_cast<uint64_t>(r.blockCols) * blockRows * sizeof(float)));
  // Until floorTiles no surface lies anywhere, and nothing is passed over.
  std::fill_n(r.tileFloor, static_cast<size_t>(r.tileCols) * static_cast<size_t>(r.tileRows), 0.0f);
  std::fill_n(r.blockFloor, static_cast<size_t>(r.blockCols) * blockRows, 0.0f);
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
  for (AccVector<SideEdge>& e : r.sides) e.release();
  freeBytes(r.spanInvz);
  freeBytes(r.spanCh);
  freeBytes(r.tileFloor);
  freeBytes(r.blockFloor);
  r.blockFloor = nullptr;
  r.spanInvz = nullptr;
  r.spanCh = nullptr;
  r.tileFloor = nullptr;
}

int clipNear(Raster& r, const RVert* v, int n, int nch, double near) {
  // Each edge gives at most two vertices.
  r.clipped.grow(2 * n + 2);
  RVert* out = r.clipped.items;
  int m = 0;
  for (int k = 0; k < n; ++k) {
    const RVert& p = v[k];
    const RVert& q = v[k + 1 == n ? 0 : k + 1];
    const bool pIn = p.z >= near, qIn = q.z >= near;
    if (pIn) copyVert(out[m++], p, nch);
    if (pIn != qIn) {
      RVert& c = out[m++];
      lerpVert(c, p, q, (near - p.z) / (q.z - p.z), nch);
      c.z = near;
    }
  }
  return m >= 3 ? m : 0;
}

namespace {

// Where the centre line yc crosses the edge from vertex k to k1: the one computation of a
// crossing, whichever fill finds the edge.
inline Crossing crossingAt(const Raster& r, int k, int k1, double yc) {
  const double* sx = r.sx.items;
  const double* sy = r.sy.items;
  const double* sw = r.sw.items;
  const double t = (yc - sy[k]) / (sy[k1] - sy[k]);
  return Crossing{sx[k] + (sx[k1] - sx[k]) * t, sw[k] + (sw[k1] - sw[k]) * t, k, t};
}

// The span of one row between the crossings a and b (a to the left) of an n-vertex polygon,
// with 1 / z and the channels interpolated, handed to the sink.
void emitSpan(Raster& r, int row, const Crossing& a, const Crossing& b, int n, int nch, SpanSink sink, void* arg) {
  const Frame& f = *r.frame;
  const int x0 = firstCentre(a.x, 0, f.xRes), x1 = firstCentre(b.x, 0, f.xRes);
  if (x0 >= x1) return;
  float ca[MAX_CHANNELS], cb[MAX_CHANNELS];
  if (nch > 0) {
    const RVert* clipped = r.clipped.items;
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

// The rows whose centres lie within the projected polygon's height: row0 to row1 - 1.
void rowRange(const Raster& r, int n, int& row0, int& row1) {
  const double* sy = r.sy.items;
  double top = sy[0], bottom = sy[0];
  for (int k = 1; k < n; ++k) {
    top = std::min(top, sy[k]);
    bottom = std::max(bottom, sy[k]);
  }
  row0 = firstCentre(top, 0, r.frame->yRes);
  row1 = firstCentre(bottom, 0, r.frame->yRes);
}

// The even-odd fill of the projected polygon: every edge against every row.
void fillAnyOutline(Raster& r, int n, int row0, int row1, int nch, SpanSink sink, void* arg) {
  r.cross.grow(n);
  const double* sy = r.sy.items;
  Crossing* cross = r.cross.items;
  for (int row = row0; row < row1; ++row) {
    const double yc = row + 0.5;
    int nc = 0;
    for (int k = 0; k < n; ++k) {
      const int k1 = k + 1 == n ? 0 : k + 1;
      const double ya = sy[k], yb = sy[k1];
      // Half-open in y, so that a vertex on the centre line counts once.
      if (!((ya <= yc && yc < yb) || (yb <= yc && yc < ya))) continue;
      cross[nc++] = crossingAt(r, k, k1, yc);
    }
    std::sort(cross, cross + nc, [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    for (int i = 0; i + 1 < nc; i += 2) {
      emitSpan(r, row, cross[i], cross[i + 1], n, nch, sink, arg);
      if (r.stop) return;
    }
  }
}

// The tiles' and the blocks' sizes as shifts of a pixel number.
constexpr int TILE_SHIFT = 4, BLOCK_SHIFT = 6;
static_assert(1 << TILE_SHIFT == TILE && 1 << BLOCK_SHIFT == TILE * TILE_BLOCK);

// A bound on the distance between SideEdge's crossing without a division and crossingAt's, for
// an edge whose ends lie at xa and xb: both round the same differences, and the two products
// differ by at most 4 units in the last place of |xb - xa|, the sums by one of theirs each. The
// bound holds 8 times over.
inline double crossingSlack(double xa, double xb) { return (std::fabs(xa) + std::fabs(xb) + 1.0) * 0x1p-46; }

// Splits the projected outline into its two sides, from the top vertex down to the bottom one
// along the ring and against it, when it goes down once and up once: then every row between
// top and bottom crosses exactly one edge of each side (the horizontal edges cross none), the
// two crossings fillAnyOutline finds. False for any other outline. slopes: with the edges'
// crossings without a division (SideEdge).
bool splitSides(Raster& r, int n, bool slopes) {
  const double* sx = r.sx.items;
  const double* sy = r.sy.items;
  int top = 0, bottom = 0;
  for (int k = 1; k < n; ++k) {
    if (sy[k] < sy[top]) top = k;
    if (sy[k] > sy[bottom]) bottom = k;
  }
  auto next = [n](int k) { return k + 1 == n ? 0 : k + 1; };
  auto prev = [n](int k) { return k == 0 ? n - 1 : k - 1; };
  for (int k = top; k != bottom; k = next(k))
    if (sy[next(k)] < sy[k]) return false;
  for (int k = bottom; k != top; k = next(k))
    if (sy[next(k)] > sy[k]) return false;
  auto edge = [&](int k, double ylo, double yhi) {
    if (!slopes) return SideEdge{k, ylo, yhi, 0, 0, 0, 0};
    const int k1 = next(k);
    return SideEdge{k, ylo, yhi, sx[k], sy[k], (sx[k1] - sx[k]) / (sy[k1] - sy[k]), crossingSlack(sx[k], sx[k1])};
  };
  r.sides[0].grow(n);
  r.sides[1].grow(n);
  SideEdge* down = r.sides[0].items;
  SideEdge* up = r.sides[1].items;
  int nd = 0, nu = 0;
  for (int k = top; k != bottom; k = next(k))
    if (sy[next(k)] > sy[k]) down[nd++] = edge(k, sy[k], sy[next(k)]);
  for (int j = top; j != bottom; j = prev(j)) {
    const int k = prev(j);
    if (sy[k] > sy[j]) up[nu++] = edge(k, sy[j], sy[k]);
  }
  r.sides[0].count = nd;
  r.sides[1].count = nu;
  return true;
}

// The side's edge that holds the centre line yc, from edge e on (the rows go down).
inline const SideEdge* edgeAt(const SideEdge* e, const SideEdge* last, double yc) {
  while (e->yhi <= yc && e < last) ++e;
  return e;
}

// The two sides splitSides found, each at the edge that holds the row a walk is at.
struct Sides {
  const SideEdge *a, *b, *aLast, *bLast;
  // Both sides at the edges that hold the centre line yc.
  void at(double yc) {
    a = edgeAt(a, aLast, yc);
    b = edgeAt(b, bLast, yc);
  }
};

// The sides at their first edges; false when one has none, and so the outline no row.
bool sidesOf(const Raster& r, Sides& s) {
  if (r.sides[0].count == 0 || r.sides[1].count == 0) return false;
  s.a = r.sides[0].items;
  s.b = r.sides[1].items;
  s.aLast = s.a + r.sides[0].count - 1;
  s.bLast = s.b + r.sides[1].count - 1;
  return true;
}

// Where the centre line yc crosses side edge e of an n-vertex outline.
inline Crossing edgeCrossing(const Raster& r, const SideEdge& e, int n, double yc) {
  return crossingAt(r, e.k, e.k + 1 == n ? 0 : e.k + 1, yc);
}

// The row walk: the two sides' edges followed down the rows, their crossings ordered as
// fillAnyOutline's sort orders them.
void fillSides(Raster& r, int n, int row0, int row1, int nch, SpanSink sink, void* arg) {
  Sides s;
  if (!sidesOf(r, s)) return;
  for (int row = row0; row < row1; ++row) {
    const double yc = row + 0.5;
    s.at(yc);
    const Crossing ca = edgeCrossing(r, *s.a, n, yc);
    const Crossing cb = edgeCrossing(r, *s.b, n, yc);
    // The sort keeps the crossings in the order of their edges when they lie at one x; the
    // span between them is then empty either way.
    if (cb.x < ca.x)
      emitSpan(r, row, cb, ca, n, nch, sink, arg);
    else
      emitSpan(r, row, ca, cb, n, nch, sink, arg);
    if (r.stop) return;
  }
}

// The first column whose centre lies at or beyond the edge's crossing with the centre line yc,
// within 0 and xRes: firstCentre of crossingAt's x, found without a division whenever the
// crossing lies farther from a centre than the two computations can differ, and from
// crossingAt otherwise.
inline int sideColumn(const Raster& r, const SideEdge& e, int n, double yc) {
  const int xRes = r.frame->xRes;
  const double f = e.x0 + (yc - e.y0) * e.slope - 0.5;
  if (f + e.eps <= 0.0) return 0;
  if (f - e.eps > xRes - 1) return xRes;
  // Within the picture's columns (and a little beyond) the column is f rounded up.
  int c = static_cast<int>(f);
  if (c < f) ++c;
  if (f - e.eps > c - 1 && f + e.eps <= c) return c;
  return firstCentre(edgeCrossing(r, e, n, yc).x, 0, xRes);
}

// 1 / z over the projected polygon as a plane in the pixel coordinates:
// w0 + p * (x - xr) + q * (y - yr), within slack of the value fillClipped interpolates at any
// pixel the polygon covers. ok is false when the polygon has no such plane (no area, or its
// corners too far from one).
struct Plane {
  bool ok;
  double xr, yr, w0, p, q, slack;
};

Plane fitPlane(const Raster& r, int n) {
  const double* sx = r.sx.items;
  const double* sy = r.sy.items;
  const double* sw = r.sw.items;
  Plane pl{};
  pl.xr = sx[0];
  pl.yr = sy[0];
  // Newell's normal of the corners (x, y, 1 / z), from the first corner.
  double nx = 0, ny = 0, nw = 0, mx = 0, my = 0, mw = 0;
  double xMax = 0, yMax = 0, wMax = 0;
  for (int k = 0; k < n; ++k) {
    const int k1 = k + 1 == n ? 0 : k + 1;
    const double xa = sx[k] - pl.xr, ya = sy[k] - pl.yr, wa = sw[k] - sw[0];
    const double xb = sx[k1] - pl.xr, yb = sy[k1] - pl.yr, wb = sw[k1] - sw[0];
    nx += (ya - yb) * (wa + wb);
    ny += (wa - wb) * (xa + xb);
    nw += (xa - xb) * (ya + yb);
    mx += xa;
    my += ya;
    mw += wa;
    xMax = std::max(xMax, std::fabs(sx[k]));
    yMax = std::max(yMax, std::fabs(sy[k]));
    wMax = std::max(wMax, std::fabs(sw[k]));
  }
  pl.p = -nx / nw;
  pl.q = -ny / nw;
  if (!std::isfinite(pl.p) || !std::isfinite(pl.q)) return pl;
  pl.w0 = sw[0] + (mw - pl.p * mx - pl.q * my) / n;
  double off = 0.0;
  for (int k = 0; k < n; ++k) {
    const double d = sw[k] - (pl.w0 + pl.p * (sx[k] - pl.xr) + pl.q * (sy[k] - pl.yr));
    off = std::max(off, std::fabs(d));
  }
  // Interpolated values stay within the corners' distance from the plane; the roundings of the
  // interpolation and of the plane's own evaluation are far below this share of the magnitudes
  // they work on.
  pl.slack = 2.0 * off + (wMax + std::fabs(pl.p) * (2.0 * xMax + 2.0) + std::fabs(pl.q) * (2.0 * yMax + 2.0)) * 0x1p-44;
  pl.ok = std::isfinite(pl.slack) && pl.slack < 0x1p-20 * wMax;
  return pl;
}

struct CountSink {
  const Frame* frame;
  const CountTarget* target;
};

void countSpan(const Span& s, void* arg) {
  const CountSink& a = *static_cast<const CountSink*>(arg);
  const size_t at = static_cast<size_t>(s.row) * static_cast<size_t>(a.frame->xRes) + static_cast<size_t>(s.x0);
  const float* d = a.target->depth + at;
  int16_t* c = a.target->counts + at;
  for (int i = 0; i < s.n; ++i)
    if (s.invz[i] > d[i] * a.target->factor) c[i] = static_cast<int16_t>(c[i] + a.target->delta);
}

// The least and the greatest x at which the side's edges from e on cross the centre lines
// from y0 to y1 (e holds y0), into lo and hi: each edge's reach lies at the ends of its part.
void sideReach(const SideEdge* e, const SideEdge* last, double y0, double y1, double& lo, double& hi) {
  for (;; ++e) {
    const double ya = std::max(y0, e->ylo), yb = std::min(y1, e->yhi);
    const double xa = e->x0 + (ya - e->y0) * e->slope, xb = e->x0 + (yb - e->y0) * e->slope;
    lo = std::min(lo, std::min(xa, xb));
    hi = std::max(hi, std::max(xa, xb));
    if (e == last || e->yhi > y1) return;
  }
}

// True when no pixel of rows row0 to row1 - 1 that the polygon covers can count (its sides at
// row0): its plane's
// greatest value over the columns the sides reach there, and its slack, lie at or below the
// least depth of the tiles of floors (of 1 << SHIFT pixels, a row of them cols long) over those rows
// and columns times the factor, which no pixel's threshold is below. The rows lie within one
// row of the tiles.
template <int SHIFT>
bool bandHidden(const Raster& r, const Plane& pl, const Sides& s, int row0, int row1, double factor,
                const float* floors, int cols) {
  const double y0 = row0 + 0.5, y1 = row1 - 0.5;
  double lo = INFINITY, hi = -INFINITY;
  sideReach(s.a, s.aLast, y0, y1, lo, hi);
  sideReach(s.b, s.bLast, y0, y1, lo, hi);
  // Every centre within the crossings lies within a column of the reach (the crossings
  // themselves lie far closer to these values than that).
  const double last = r.frame->xRes - 1;
  const int c0 = static_cast<int>(std::min(last, std::max(0.0, lo - 1.0)));
  const int c1 = static_cast<int>(std::min(last, std::max(0.0, hi + 1.0)));
  const float* tiles = floors + static_cast<size_t>(row0 >> SHIFT) * static_cast<size_t>(cols);
  float floor = tiles[c0 >> SHIFT];
  for (int t = (c0 >> SHIFT) + 1; t <= c1 >> SHIFT; ++t) floor = std::min(floor, tiles[t]);
  const double x = (pl.p > 0.0 ? c1 + 1 : c0) + 0.5, y = pl.q > 0.0 ? y1 : y0;
  const double most = pl.w0 + pl.p * (x - pl.xr) + pl.q * (y - pl.yr) + pl.slack;
  return most <= floor * factor;
}

// The counts of one row's pixels between the crossings of the sides (ca and cb their first
// columns), from the plane where it decides (pl.ok), else, and where it does not, from the
// interpolated 1 / z.
inline void countRow(const Raster& r, int n, int row, const Sides& s, int ca, int cb, const Plane& pl,
                     const CountTarget& t) {
  const double yc = row + 0.5;
  const int x0 = std::min(ca, cb), x1 = std::max(ca, cb);
  const size_t at = static_cast<size_t>(row) * static_cast<size_t>(r.frame->xRes);
  const float* depth = t.depth + at;
  int16_t* counts = t.counts + at;
  const double factor = t.factor;
  // The crossings fillClipped interpolates between, found for the pixels that need them.
  Crossing left{}, right{};
  bool crossed = false;
  auto interpolated = [&](int x) {
    if (!crossed) {
      left = edgeCrossing(r, ca < cb ? *s.a : *s.b, n, yc);
      right = edgeCrossing(r, ca < cb ? *s.b : *s.a, n, yc);
      crossed = true;
    }
    return left.invz + (right.invz - left.invz) * spanFraction(x + 0.5, left, right);
  };
  if (pl.ok) {
    const double base = pl.w0 + pl.q * (yc - pl.yr);
    const double xr = pl.xr - 0.5;
    for (int x = x0; x < x1; ++x) {
      const double w = base + pl.p * (x - xr);
      const double limit = depth[x] * factor;
      if (w > limit + pl.slack || (w >= limit - pl.slack && interpolated(x) > limit))
        counts[x] = static_cast<int16_t>(counts[x] + t.delta);
    }
  } else {
    for (int x = x0; x < x1; ++x)
      if (interpolated(x) > depth[x] * factor) counts[x] = static_cast<int16_t>(counts[x] + t.delta);
  }
}

// The row walk of the counts, for a polygon of rows row0 to row1 - 1 whose sides splitSides
// found with their slopes.
void countSides(Raster& r, int n, int row0, int row1, const CountTarget& t) {
  Sides s;
  if (!sidesOf(r, s)) return;
  // Beyond a tile row its plane is worth its cost, and the tiles are looked at, a block row of
  // them and then each tile row in it, before the rows.
  const bool tall = row1 - row0 > TILE;
  const Plane pl = fitPlane(r, n);
  const bool skip = tall && pl.ok;
  constexpr int BLOCK = TILE * TILE_BLOCK;
  for (int band = row0; band < row1;) {
    const int bandEnd = std::min(row1, (band / TILE + 1) * TILE);
    if (skip) {
      s.at(band + 0.5);
      if (band == row0 || band % BLOCK == 0) {
        const int blockEnd = std::min(row1, (band / BLOCK + 1) * BLOCK);
        if (blockEnd > bandEnd &&
            bandHidden<BLOCK_SHIFT>(r, pl, s, band, blockEnd, t.factor, r.blockFloor, r.blockCols)) {
          band = blockEnd;
          continue;
        }
      }
      if (bandHidden<TILE_SHIFT>(r, pl, s, band, bandEnd, t.factor, r.tileFloor, r.tileCols)) {
        band = bandEnd;
        continue;
      }
    }
    for (int row = band; row < bandEnd; ++row) {
      const double yc = row + 0.5;
      s.at(yc);
      const int ca = sideColumn(r, *s.a, n, yc), cb = sideColumn(r, *s.b, n, yc);
      if (ca != cb) countRow(r, n, row, s, ca, cb, pl, t);
    }
    band = bandEnd;
  }
}

// The counts of a polygon of a few rows, from the crossings and the interpolated 1 / z alone
// (splitSides without slopes).
void countShort(Raster& r, int n, int row0, int row1, const CountTarget& t) {
  Sides s;
  if (!sidesOf(r, s)) return;
  const int xRes = r.frame->xRes;
  for (int row = row0; row < row1; ++row) {
    const double yc = row + 0.5;
    s.at(yc);
    Crossing ca = edgeCrossing(r, *s.a, n, yc);
    Crossing cb = edgeCrossing(r, *s.b, n, yc);
    if (cb.x < ca.x) std::swap(ca, cb);
    const int x0 = firstCentre(ca.x, 0, xRes), x1 = firstCentre(cb.x, 0, xRes);
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(xRes);
    for (int x = x0; x < x1; ++x) {
      const double w = ca.invz + (cb.invz - ca.invz) * spanFraction(x + 0.5, ca, cb);
      if (w > t.depth[at + x] * t.factor) t.counts[at + x] = static_cast<int16_t>(t.counts[at + x] + t.delta);
    }
  }
}

}  // namespace

namespace {

// Projects r.clipped's first n vertices and finds the rows whose centres lie within them: the
// vertex count of the projection, or 0 when nothing is left of it or it holds no centre line.
int projectRows(Raster& r, int n, int nch, int& row0, int& row1) {
  r.stop = false;
  n = project(r, n, nch);
  if (n == 0) return 0;
  rowRange(r, n, row0, row1);
  return row0 < row1 ? n : 0;
}

}  // namespace

void fillClipped(Raster& r, int n, int nch, SpanSink sink, void* arg) {
  int row0, row1;
  n = projectRows(r, n, nch, row0, row1);
  if (n == 0) return;
  // One row is found as quickly from all edges as from the sides.
  if (row1 - row0 > 1 && splitSides(r, n, false))
    fillSides(r, n, row0, row1, nch, sink, arg);
  else
    fillAnyOutline(r, n, row0, row1, nch, sink, arg);
}

void fillClippedAnyOutline(Raster& r, int n, int nch, SpanSink sink, void* arg) {
  int row0, row1;
  n = projectRows(r, n, nch, row0, row1);
  if (n > 0) fillAnyOutline(r, n, row0, row1, nch, sink, arg);
}

void floorTiles(Raster& r) {
  const Frame& f = *r.frame;
  for (int ty = 0; ty < r.tileRows; ++ty) {
    float* tiles = r.tileFloor + static_cast<size_t>(ty) * static_cast<size_t>(r.tileCols);
    for (int tx = 0; tx < r.tileCols; ++tx) tiles[tx] = INFINITY;
    for (int y = ty * TILE; y < std::min(f.yRes, (ty + 1) * TILE); ++y) {
      const float* d = f.depth + static_cast<size_t>(y) * static_cast<size_t>(f.xRes);
      for (int x = 0; x < f.xRes; ++x) tiles[x / TILE] = std::min(tiles[x / TILE], d[x]);
    }
  }
  const int blockRows = (r.tileRows + TILE_BLOCK - 1) / TILE_BLOCK;
  for (int by = 0; by < blockRows; ++by) {
    float* blocks = r.blockFloor + static_cast<size_t>(by) * static_cast<size_t>(r.blockCols);
    for (int bx = 0; bx < r.blockCols; ++bx) blocks[bx] = INFINITY;
    for (int ty = by * TILE_BLOCK; ty < std::min(r.tileRows, (by + 1) * TILE_BLOCK); ++ty) {
      const float* tiles = r.tileFloor + static_cast<size_t>(ty) * static_cast<size_t>(r.tileCols);
      for (int tx = 0; tx < r.tileCols; ++tx)
        blocks[tx / TILE_BLOCK] = std::min(blocks[tx / TILE_BLOCK], tiles[tx]);
    }
  }
}

void countClipped(Raster& r, int n, const CountTarget& target) {
  int row0, row1;
  n = projectRows(r, n, 0, row0, row1);
  if (n == 0) return;
  // A polygon of a few rows costs less with a division a crossing and a pixel than with
  // its sides' slopes and its plane.
  const bool few = row1 - row0 <= 2;
  if (row1 - row0 > 1 && splitSides(r, n, !few)) {
    if (few)
      countShort(r, n, row0, row1, target);
    else
      countSides(r, n, row0, row1, target);
  } else {
    CountSink sink{r.frame, &target};
    fillAnyOutline(r, n, row0, row1, 0, countSpan, &sink);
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
