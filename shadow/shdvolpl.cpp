// Silhouette volumes: the side polygons of a cap list's shadow volumes, each silhouette edge
// extruded away from its light to the faces of the world cube.
#include "shadow/shdvolpl.h"

#include <cmath>
#include <cstdlib>

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/LastWritten.h"
#include "shadow/edges.h"
#include "shadow/shdRun.h"
#include "shadow/shddirpl.h"
#include "shadow/shdwLits.h"

namespace {

// A batch holds at most this many polygons and vertices.
constexpr int BATCH_POLYS = 2000, BATCH_VERTS = 2000;
constexpr int QUAD_VERTS = 5;  // a closed quadrilateral

struct SideBatch {
  PolyList* cap;   // the cap list whose attribute list every batch starts from
  PolyList* w;     // the working list
  Stream* out;
  int p, v;        // polygons and vertices in the working list
};

// Writes the batch as a shadow list and begins the next; 0, or 1 after a failed write.
int writeBatch(SideBatch* b) {
  b->w->numPolys = static_cast<int16_t>(b->p);
  b->w->auxCount = static_cast<int16_t>(b->p);
  b->w->vertList->numVerts = static_cast<int16_t>(b->v);
  PolyList* s = shddirpl(b->w);
  int bad = putPLPac(b->out, s, shd.umbragenistValue);
  dropObj(s);
  if (bad) {
    Error("shdgenpl: Error in PL packet write\n");
    return 1;
  }
  b->p = b->v = 0;
  b->w->numPolys = 0;
  b->w->vertList->numVerts = 0;
  // shddirpl compressed the attribute list it was given.
  scene::rebind(b->w->attrList, dupAttrList(b->cap->attrList));
  return 0;
}

// Where the ray from p away from the light (against d) leaves the world cube.
Vec3f extrude(Vec3f p, Vec3f d) {
  const float w = shd.worldSize;
  auto reach = [w](float pk, float dk) {
    if (dk > 0.0f) return (pk + w) / dk;
    if (dk < 0.0f) return (w - pk) / -dk;
    return 1.0e20f;
  };
  const float tx = reach(p.x, d.x), ty = reach(p.y, d.y), tz = reach(p.z, d.z);
  const float t = tx < ty && tx < tz ? tx : (ty < tz ? ty : tz);
  return vsub(p, vscale(d, t));
}

}  // namespace

int shdvolpl(PolyList* cap, Stream* out, PacketHeader*) {
  if (mkEdgeList(cap)) {
    freeEdgeList();
    return 1;
  }
  int32_t edges, points;
  const EdgeRec* ed = edgeRecords(&edges);
  const Vec3f* ev = edgePoints(&points);

  SideBatch b{cap, takeObj(newSimplePolys(BATCH_POLYS, 0, 0)), out, 0, 0};
  b.w->vertList = takeObj(newVertList(BATCH_VERTS, VERT_VARS, 4, VL_FLOAT, 0));
  b.w->attrList = takeObj(dupAttrList(cap->attrList));
  b.w->numPolys = 0;
  b.w->vertList->numVerts = 0;

  // Each end point of a silhouette edge is the end of another one too: its direction toward the
  // light and its extrusion, worked out at its first edge, serve the next (for the same light).
  struct Far {
    const ShadowLight* light;  // null while not worked out
    Vec3f dir, far;
  };
  Far* far = static_cast<Far*>(getLBytes(sizeof(Far) * (static_cast<uint64_t>(points) + 1)));
  for (int32_t k = 0; k < points; ++k) far[k].light = nullptr;
  auto farOf = [&](int32_t k, const ShadowLight* light) -> const Far& {
    Far& f = far[k];
    if (f.light != light) {
      f.light = light;
      f.dir = getLightDir(light, ev[k]);
      f.far = extrude(ev[k], f.dir);
    }
    return f;
  };

  int bad = 0;
  const ShadowLight* light = nullptr;
  int16_t lightNumber = 0;
  for (int32_t i = 0; i < edges && !bad; ++i) {
    const EdgeRec& e = ed[i];
    if (e.count == 0) continue;
    if (!light || e.light != lightNumber) {
      light = lightOfNumber(e.light, "shdvolpl");
      lightNumber = e.light;
      if (!light) {
        bad = 1;
        break;
      }
    }
    const Vec3f a = ev[e.a], bp = ev[e.b];
    const Far& fa = farOf(e.a, light);
    const Far& fb = farOf(e.b, light);
    const Vec3f da = fa.dir, a2 = fa.far, b2 = fb.far;
    const Vec3f edge = e.count > 0 ? vsub(a, bp) : vsub(bp, a);
    Vec3f n = vcross(da, edge);
    const float nn = vdot(n, n);
    if (nn == 0.0f) continue;
    n = vscale(n, 1.0f / std::sqrt(nn));
    if (!finitePoint(a2) || !finitePoint(b2) || !finitePoint(n)) {
      warnRange();
      continue;
    }
    // The quadrilateral runs A, A', B', B as the edge runs from a to b, and the other way round
    // when its uses from b to a are more.
    const Vec3f order[QUAD_VERTS] = {e.count > 0 ? a : a2, e.count > 0 ? a2 : a, e.count > 0 ? b2 : bp,
                                     e.count > 0 ? bp : b2, e.count > 0 ? a : a2};
    for (int32_t q = std::abs(e.count); q > 0 && !bad; --q) {
      // A batch never overflows: one that is full is written before the next polygon.
      if (b.v + QUAD_VERTS > BATCH_VERTS || b.p + 1 > BATCH_POLYS) bad = writeBatch(&b);
      if (bad) break;
      PolyDesc& d = b.w->polys[b.p];
      d.polyNum = static_cast<int16_t>(b.p);
      d.attrIdx = e.attr;
      d.numVerts = QUAD_VERTS;
      d.firstVert = static_cast<int16_t>(b.v);
      float* dst = vertFloats(b.w->vertList) + static_cast<int64_t>(b.v) * VERT_VARS;
      for (int k = 0; k < QUAD_VERTS; ++k) setVert(dst + VERT_VARS * k, order[k], n);
      ++b.p;
      b.v += QUAD_VERTS;
    }
    if (!bad && (b.v + 20 > BATCH_VERTS || b.p + 2 > BATCH_POLYS)) bad = writeBatch(&b);
  }
  if (!bad && b.p > 0) bad = writeBatch(&b);

  freeBytes(far);
  freeEdgeList();
  dropObj(b.w);
  return bad;
}
