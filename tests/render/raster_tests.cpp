// The rasterizer's row walk and its counts against the even-odd fill over all edges, which is
// the rule: the same spans, 1 / z and channels to the bit, and the same counts, for polygons
// made to find the walk's weak spots (vertices and edges on pixel centres, horizontal edges,
// slivers, outlines that cross themselves or go down more than once, projections cut to the
// guard band or at the near plane) over depth buffers whose thresholds lie within a rounding
// of the polygon's own 1 / z, and tall polygons whose tile rows are passed over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <array>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "render/Frame.h"
#include "render/raster.h"
#include "runtime/runtimeLib.h"

namespace {

constexpr double NEAR = 1.0;
constexpr double FACTOR = 1.0 + 1e-5;

struct SpanRec {
  int row, x0, n;
  std::vector<uint64_t> invz;
  std::vector<uint32_t> ch;
  bool operator==(const SpanRec&) const = default;
};

void record(const Span& s, void* arg) {
  SpanRec rec{s.row, s.x0, s.n, {}, {}};
  for (int i = 0; i < s.n; ++i) {
    uint64_t bits;
    memcpy(&bits, &s.invz[i], sizeof bits);
    rec.invz.push_back(bits);
  }
  for (int i = 0; i < s.n * s.nch; ++i) {
    uint32_t bits;
    memcpy(&bits, &s.ch[i], sizeof bits);
    rec.ch.push_back(bits);
  }
  static_cast<std::vector<SpanRec>*>(arg)->push_back(rec);
}

// The reference counts: the spans of the fill over all edges against the depth.
struct RefCount {
  const Frame* frame;
  std::vector<int16_t>* counts;
  double factor;
};
void refCount(const Span& s, void* arg) {
  const RefCount& a = *static_cast<RefCount*>(arg);
  for (int i = 0; i < s.n; ++i) {
    const size_t at = static_cast<size_t>(s.row) * a.frame->xRes + s.x0 + i;
    if (s.invz[i] > a.frame->depth[at] * a.factor) (*a.counts)[at] = static_cast<int16_t>((*a.counts)[at] + 1);
  }
}

class Raster : public ::testing::Test {
 protected:
  void SetUp() override { setMaxBlockSize(4294967258ull); }
  void TearDown() override {
    if (open) {
      freeRaster(r);
      freeFrame(f);
    }
  }
  void make(int xRes, int yRes, double fov) {
    initFrame(f, xRes, yRes, fov);
    initRaster(r, f);
    open = true;
  }

  // A vertex at screen position (sx, sy) and depth z, its channels from the seed.
  RVert at(double sx, double sy, double z, int seed) const {
    RVert v{};
    v.x = (sx - f.cx) * z / f.focal;
    v.y = (f.cy - sy) * z / f.focal;
    v.z = z;
    for (int c = 0; c < MAX_CHANNELS; ++c) v.ch[c] = static_cast<float>((seed * 37 + c * 11) % 255);
    return v;
  }

  // The spans of the polygon by the walk and by the fill over all edges.
  void fills(const std::vector<RVert>& poly, int nch, std::vector<SpanRec>& walk, std::vector<SpanRec>& all) {
    int m = clipNear(r, poly.data(), static_cast<int>(poly.size()), nch, NEAR);
    fillClipped(r, m, nch, record, &walk);
    m = clipNear(r, poly.data(), static_cast<int>(poly.size()), nch, NEAR);
    fillClippedAnyOutline(r, m, nch, record, &all);
  }

  // The counts of the polygon by countClipped and by the reference, from all-zero counts.
  void counts(const std::vector<RVert>& poly, std::vector<int16_t>& fast, std::vector<int16_t>& ref,
              double factor = FACTOR) {
    const size_t n = static_cast<size_t>(f.xRes) * f.yRes;
    fast.assign(n, 0);
    ref.assign(n, 0);
    int m = clipNear(r, poly.data(), static_cast<int>(poly.size()), 0, NEAR);
    countClipped(r, m, CountTarget{f.depth, fast.data(), 1, factor});
    m = clipNear(r, poly.data(), static_cast<int>(poly.size()), 0, NEAR);
    RefCount a{&f, &ref, factor};
    fillClippedAnyOutline(r, m, 0, refCount, &a);
  }

  // Sets the depth to the polygon's own interpolated 1 / z over the factor, each pixel moved by
  // a few units in the last place of a float, so that its threshold lies within a rounding of
  // the value; the other pixels to 0 or to a far depth. The factor that puts one covered
  // pixel's threshold within a unit in the last place of a double of its 1 / z.
  double depthAtThreshold(const std::vector<RVert>& poly, std::mt19937& rng) {
    const size_t n = static_cast<size_t>(f.xRes) * f.yRes;
    std::uniform_int_distribution<int> pick(0, 3);
    for (size_t i = 0; i < n; ++i) f.depth[i] = pick(rng) == 0 ? 0.0f : 1e-6f;
    std::vector<SpanRec> spans;
    const int m = clipNear(r, poly.data(), static_cast<int>(poly.size()), 0, NEAR);
    fillClippedAnyOutline(r, m, 0, record, &spans);
    std::uniform_int_distribution<int> nudge(-2, 2);
    for (const SpanRec& s : spans)
      for (int i = 0; i < s.n; ++i) {
        double w;
        memcpy(&w, &s.invz[static_cast<size_t>(i)], sizeof w);
        float d = static_cast<float>(w / FACTOR);
        for (int k = nudge(rng); k != 0; k += k > 0 ? -1 : 1) d = std::nextafter(d, k > 0 ? INFINITY : 0.0f);
        f.depth[static_cast<size_t>(s.row) * f.xRes + s.x0 + i] = d;
      }
    floorTiles(r);
    if (spans.empty()) return FACTOR;
    const SpanRec& s = spans[std::uniform_int_distribution<size_t>(0, spans.size() - 1)(rng)];
    double w;
    memcpy(&w, &s.invz[0], sizeof w);
    const float d = f.depth[static_cast<size_t>(s.row) * f.xRes + s.x0];
    return d > 0.0f ? w / d : FACTOR;
  }

  std::vector<RVert> polygon(std::mt19937& rng, int i, std::vector<std::array<double, 3>>& pts) const;

  Frame f{};
  ::Raster r{};
  bool open = false;
};

// Random polygons of every kind the fills meet, in screen coordinates: on a grid of half pixels
// (edges and vertices on centres and between them), anywhere, thin, and far beyond the picture.
std::vector<std::array<double, 3>> shape(std::mt19937& rng, int kind, int xRes, int yRes) {
  std::uniform_real_distribution<double> ux(-0.3 * xRes, 1.3 * xRes), uy(-0.3 * yRes, 1.3 * yRes),
      uz(NEAR * 0.5, 40.0);
  std::uniform_int_distribution<int> hx(-4, 2 * xRes + 4), hy(-4, 2 * yRes + 4), count(3, 7);
  std::vector<std::array<double, 3>> v;
  const int n = kind == 3 ? 4 : count(rng);
  for (int k = 0; k < n; ++k) {
    switch (kind) {
      case 0:  // half-pixel grid, so crossings fall on centres
        v.push_back({hx(rng) / 2.0, hy(rng) / 2.0, uz(rng)});
        break;
      case 1:  // anywhere
        v.push_back({ux(rng), uy(rng), uz(rng)});
        break;
      case 2:  // corners far beyond the picture, cut to the guard band
        v.push_back({ux(rng) * (k == 0 ? 1e13 : 1.0), uy(rng) * (k == 1 ? -1e14 : 1.0), uz(rng)});
        break;
      default: {  // a sliver: a long thin quad
        const double x = ux(rng), y = uy(rng);
        v = {{x, y, uz(rng)}, {x + 0.7, y, uz(rng)}, {x + 3.1, y + 2.7 * yRes, uz(rng)}, {x + 2.9, y + 2.7 * yRes, uz(rng)}};
        return v;
      }
    }
  }
  return v;
}

// Convex polygons: the hull of random points, so the walk takes nearly all of them.
std::vector<std::array<double, 3>> convex(std::mt19937& rng, int xRes, int yRes) {
  std::uniform_real_distribution<double> a(0, 2 * M_PI), rad(0.2, 0.7 * xRes), uz(NEAR * 1.5, 30.0);
  std::uniform_int_distribution<int> count(3, 9);
  std::vector<double> angles(static_cast<size_t>(count(rng)));
  for (double& x : angles) x = a(rng);
  std::sort(angles.begin(), angles.end());
  const double cx = xRes * 0.5, cy = yRes * 0.5, rr = rad(rng);
  std::vector<std::array<double, 3>> v;
  for (double t : angles) v.push_back({cx + rr * std::cos(t), cy + rr * 1.7 * std::sin(t), uz(rng)});
  return v;
}

// Polygon i of a run: its kind from i (shape's four, then convex), its corners' screen
// positions in pts; now and then one corner before the near plane.
std::vector<RVert> Raster::polygon(std::mt19937& rng, int i, std::vector<std::array<double, 3>>& pts) const {
  const int kind = i % 5;
  pts = kind == 4 ? convex(rng, f.xRes, f.yRes) : shape(rng, kind, f.xRes, f.yRes);
  std::vector<RVert> poly;
  for (const auto& p : pts) poly.push_back(at(p[0], p[1], p[2], i + static_cast<int>(poly.size())));
  if (i % 7 == 0) poly[static_cast<size_t>(i % 2)].z = NEAR * 0.3;
  return poly;
}

TEST_F(Raster, RowWalkGivesTheSpansOfTheFillOverAllEdges) {
  make(41, 23, 60);
  std::mt19937 rng(7);
  long spans = 0;
  for (int i = 0; i < 12000; ++i) {
    std::vector<std::array<double, 3>> pts;
    const std::vector<RVert> poly = polygon(rng, i, pts);
    const int nch = i % 2 ? 9 : 0;
    std::vector<SpanRec> walk, all;
    fills(poly, nch, walk, all);
    ASSERT_EQ(walk, all) << "polygon " << i << " of kind " << i % 5;
    spans += static_cast<long>(all.size());
  }
  EXPECT_GT(spans, 20000);
}

TEST_F(Raster, CountsAreThoseOfTheInterpolatedDepth) {
  // Tall enough for tile rows and blocks to be passed over.
  make(37, 150, 50);
  std::mt19937 rng(11);
  long counted = 0;
  for (int i = 0; i < 6000; ++i) {
    std::vector<std::array<double, 3>> pts;
    std::vector<RVert> poly = polygon(rng, i, pts);
    // Half the polygons lie in a plane, as shadow polygons do: z = z0 / (a x + b y + 1) along
    // the ray (x, y, 1) of each corner's screen position.
    if (i % 2) {
      const double z0 = std::uniform_real_distribution<double>(1.5, 30)(rng);
      const double a = std::uniform_real_distribution<double>(-0.6, 0.6)(rng), b = a * (i % 3 - 1);
      for (size_t k = 0; k < poly.size(); ++k) {
        const double x = (pts[k][0] - f.cx) / f.focal, y = (f.cy - pts[k][1]) / f.focal;
        poly[k] = at(pts[k][0], pts[k][1], z0 / std::max(0.2, a * x + b * y + 1), 0);
      }
    }
    const double factor = depthAtThreshold(poly, rng);
    std::vector<int16_t> fast, ref;
    counts(poly, fast, ref, i % 3 ? FACTOR : factor);
    ASSERT_EQ(fast, ref) << "polygon " << i << " of kind " << i % 5;
    for (int16_t c : ref) counted += c;
  }
  EXPECT_GT(counted, 10000);
}

TEST_F(Raster, TileRowsBehindTheSurfacePassedOverExactly) {
  // A surface whose depth steps between near and far along the rows, and tall slivers through
  // it that lie just in front of it, just behind it, or cross it.
  make(64, 200, 40);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> ux(2, 60), uz(2, 20), step(0.9, 1.1);
  long counted = 0;
  for (int i = 0; i < 2000; ++i) {
    const double z = uz(rng);
    for (int y = 0; y < f.yRes; ++y)
      for (int x = 0; x < f.xRes; ++x)
        f.depth[static_cast<size_t>(y) * f.xRes + x] =
            static_cast<float>((y / 13) % 3 == 0 ? 1.0 / (z * step(rng)) : (y / 29) % 2 ? 0.9 / z : 1.1 / z);
    floorTiles(r);
    const double x = ux(rng), zt = z * step(rng), zb = z * step(rng);
    std::vector<RVert> poly = {at(x, -3, zt, 0), at(x + 1.3, -3, zt, 0), at(x + 2.2, 205, zb, 0), at(x + 0.4, 205, zb, 0)};
    std::vector<int16_t> fast, ref;
    counts(poly, fast, ref);
    ASSERT_EQ(fast, ref) << "sliver " << i;
    for (int16_t c : ref) counted += c;
  }
  EXPECT_GT(counted, 1000);
}

}  // namespace
