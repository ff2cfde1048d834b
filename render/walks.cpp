// The walks over the scene file and what each does with a polygon.
#include "render/walks.h"

#include <cmath>

#include "runtime/Error.h"
#include "runtime/AccVector.h"
#include "scene/readScene.h"
#include "scene/sceneLib.h"
#include "render/lights.h"
#include "render/raster.h"
#include "render/surface.h"

namespace {

enum Walk { WALK_DEPTH = 1, WALK_COUNT = 2, WALK_SHADE = 3 };

// A shadow polygon must lie in front of the visible surface by more than this share of its
// depth to count: the caps of a volume lie on the lit faces of the object that casts it, and
// the sides of a volume may lie in the plane of an unlit face.
constexpr double COUNT_MARGIN = 1e-5;

// The outlines' colours: edges of shadow polygons facing the viewer, and facing away.
constexpr rgba8 FACING_COLOR{255, 255, 0, 255};
constexpr rgba8 AWAY_COLOR{255, 0, 255, 255};

// A run's state, the walks' argument: it reaches every packet handler and span sink.
struct RunState {
  Walk walk;
  Frame* frame;
  const RenderSettings* settings;
  Raster raster;
  LightSet lights;
  long polyLists;              // polygon lists met in this walk
  long polyListsFirst;         // in the first walk
  bool warnedLight;            // shadow polygons of a light the run does not have were reported
  AccVector<RVert> verts;      // scratch: one polygon's vertices
  AccVector<double> normals;   // and their normals, three values each
};

inline size_t pixelAt(const Frame& f, int row, int x) {
  return static_cast<size_t>(row) * static_cast<size_t>(f.xRes) + static_cast<size_t>(x);
}

void depthSpan(const Span& s, void* arg) {
  const Frame& f = *static_cast<RunState*>(arg)->frame;
  float* d = f.depth + pixelAt(f, s.row, s.x0);
  for (int i = 0; i < s.n; ++i) {
    const float w = static_cast<float>(s.invz[i]);
    if (w > d[i]) d[i] = w;
  }
}

struct CountArg {
  const Frame* frame;
  int16_t* counts;
  int16_t delta;
};

void countSpan(const Span& s, void* arg) {
  const CountArg& a = *static_cast<const CountArg*>(arg);
  const size_t at = pixelAt(*a.frame, s.row, s.x0);
  const float* d = a.frame->depth + at;
  int16_t* c = a.counts + at;
  for (int i = 0; i < s.n; ++i)
    if (s.invz[i] > d[i] * (1.0 + COUNT_MARGIN)) c[i] = static_cast<int16_t>(c[i] + a.delta);
}

// The first surface at the depth the first walk kept is the one it kept there.
void shadeSpan(const Span& s, void* arg) {
  const RunState& run = *static_cast<const RunState*>(arg);
  Frame& f = *run.frame;
  const size_t at = pixelAt(f, s.row, s.x0);
  for (int i = 0; i < s.n; ++i) {
    rgba8& px = f.picture[at + static_cast<size_t>(i)];
    if (px.a != 0 || static_cast<float>(s.invz[i]) != f.depth[at + static_cast<size_t>(i)]) continue;
    const float* ch = s.ch + static_cast<size_t>(i) * static_cast<size_t>(s.nch);
    double rgb[3] = {ch[0], ch[1], ch[2]};
    for (int l = 0; l < run.lights.count; ++l) {
      const int16_t* counts = f.counts[l];
      if (counts && counts[at + static_cast<size_t>(i)] != 0) continue;
      for (int j = 0; j < 3; ++j) rgb[j] += ch[3 + 3 * l + j];
    }
    uint8_t out[3];
    for (int j = 0; j < 3; ++j) {
      const double v = std::floor(rgb[j] + 0.5);
      out[j] = static_cast<uint8_t>(v >= 255.0 ? 255 : v > 0.0 ? v : 0);
    }
    px = rgba8{out[0], out[1], out[2], 255};
  }
}

// The camera's near distance; one that is not above 0 cannot bound a perspective projection,
// and a small positive one takes its place.
double nearDistance() {
  const double near = getCurrCAM()->near;
  return near > 1e-3 && std::isfinite(near) ? near : 1e-3;
}

// The polygon's unit normal from its outline (Newell's method); false when it has none.
bool faceNormal(const RVert* v, int n, double out[3]) {
  double nx = 0, ny = 0, nz = 0;
  for (int k = 0; k < n; ++k) {
    const RVert& a = v[k];
    const RVert& b = v[k + 1 == n ? 0 : k + 1];
    nx += (a.y - b.y) * (a.z + b.z);
    ny += (a.z - b.z) * (a.x + b.x);
    nz += (a.x - b.x) * (a.y + b.y);
  }
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  out[0] = nx / len;
  out[1] = ny / len;
  out[2] = nz / len;
  return true;
}

// Reads polygon p's vertices into run.verts (with normals when the list has them); the count,
// the closing vertex (the first one repeated) left out, or 0 for a polygon that cannot be drawn.
int readPolygon(RunState& run, PolyList* pl, const PolyDesc& p, bool withNormals) {
  const VertList* vl = pl->vertList;
  const int16_t* nums = pl->type == PL_INDEXED ? static_cast<IndexPolys*>(pl)->vertNums : nullptr;
  run.verts.grow(p.numVerts);
  if (withNormals) run.normals.grow(3 * p.numVerts);
  RVert* verts = run.verts.items;
  int n = 0;
  for (int k = 0; k < p.numVerts; ++k) {
    const int vi = nums ? nums[p.firstVert + k] : p.firstVert + k;
    RVert& v = verts[n];
    const Vec3d pos = vertPosAt(vl, vi);
    v.x = pos.x;
    v.y = pos.y;
    v.z = pos.z;
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return 0;
    if (withNormals) {
      double* nrm = run.normals.items + 3 * n;
      const Vec3d dir = vertNormalAt(vl, vi);
      nrm[0] = dir.x;
      nrm[1] = dir.y;
      nrm[2] = dir.z;
      const double len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
      for (int j = 0; j < 3; ++j) nrm[j] = len > 0.0 && std::isfinite(len) ? nrm[j] / len : 0.0;
    }
    ++n;
  }
  if (n > 1 && verts[n - 1].x == verts[0].x && verts[n - 1].y == verts[0].y && verts[n - 1].z == verts[0].z) --n;
  return n >= 3 ? n : 0;
}

void shadowPolygon(RunState& run, const Surface& s, int n, double near) {
  if (s.light < 0 || s.light >= run.lights.count) {
    if (!run.warnedLight && run.walk == WALK_COUNT) {
      Error("pac2pic: shadow polygons of light %d, which the scene's light list does not have, are left out\n",
            s.light);
      run.warnedLight = true;
    }
    return;
  }
  if (run.walk == WALK_DEPTH) return;
  const int m = clipNear(run.raster, run.verts.items, n, 0, near);
  if (m == 0) return;
  if (run.walk == WALK_COUNT) {
    CountArg a{run.frame, lightCounts(*run.frame, s.light), static_cast<int16_t>(s.facing)};
    fillClipped(run.raster, m, 0, countSpan, &a);
  } else if (run.settings->outlines) {
    outlineClipped(run.raster, m, s.facing > 0 ? FACING_COLOR : AWAY_COLOR);
  }
}

void ordinaryPolygon(RunState& run, const Surface& s, int n, double near, bool normals) {
  if (run.walk == WALK_COUNT) return;
  double face[3];
  if (!faceNormal(run.verts.items, n, face)) return;
  int nch = 0;
  if (run.walk == WALK_SHADE) {
    nch = 3 + 3 * run.lights.count;
    lightVertices(run.verts.items, n, normals ? run.normals.items : nullptr, face, s, run.lights, run.settings->ambient);
  }
  const int m = clipNear(run.raster, run.verts.items, n, nch, near);
  if (m == 0) return;
  fillClipped(run.raster, m, nch, run.walk == WALK_DEPTH ? depthSpan : shadeSpan, &run);
}

int polygonList(PolyList* pl, Stream*, PacketHeader*, void* arg) {
  RunState& run = *static_cast<RunState*>(arg);
  takeObj(pl);
  ++run.polyLists;
  if (!run.lights.taken) takeLights(run.lights, getCurrLL());
  if (pl->numPolys > 0) {
    requireVertices(pl->vertList, VERT_POS_VARS, "a polygon list");
    const bool normals = pl->vertList->numVars >= VERT_VARS;
    const double near = nearDistance();
    for (int i = 0; i < pl->numPolys; ++i) {
      const PolyDesc& p = pl->polys[i];
      const Surface s = surfaceOf(pl, p.attrIdx);
      const int n = readPolygon(run, pl, p, normals && !s.shadow);
      if (n == 0) continue;
      if (s.shadow)
        shadowPolygon(run, s, n, near);
      else
        ordinaryPolygon(run, s, n, near, normals);
    }
  }
  dropObj(pl);
  return 0;
}

void walkScene(RunState& run, const char* inName, Walk walk) {
  run.walk = walk;
  run.polyLists = 0;
  switch (readSceneFile(inName, polygonList, &run)) {
    case SCENE_NOT_OPENED:
      ourExit(EXIT_OPEN_IN);
    case SCENE_DAMAGED:
      Error("pac2pic: the scene cannot be read\n");
      ourExit(EXIT_READ);
    case SCENE_UNRESOLVED:
      // Refused once, with the lookup's message.
      ourExit(EXIT_ATTRTYPE);
    case SCENE_READ:
      break;
  }
  // Each walk reads the file anew: one that changed in between (or a pipe, which gives its
  // bytes once) would give a picture of nothing in particular.
  if (walk == WALK_DEPTH) {
    run.polyListsFirst = run.polyLists;
  } else if (run.polyLists != run.polyListsFirst) {
    Error("pac2pic: the scene changed while it was read\n");
    ourExit(EXIT_READ);
  }
}

}  // namespace

void renderScene(const char* inName, Frame& frame, const RenderSettings& settings) {
  RunState run{};
  run.frame = &frame;
  run.settings = &settings;
  initRaster(run.raster, frame);
  walkScene(run, inName, WALK_DEPTH);
  walkScene(run, inName, WALK_COUNT);
  walkScene(run, inName, WALK_SHADE);
  freeRaster(run.raster);
  run.verts.release();
  run.normals.release();
}
