// The geometry of an input list's polygons, and the cap polygons of one light.
#include "shadow/mkcapplys.h"

#include <cmath>

#include "runtime/Error.h"
#include "shadow/chckCap.h"
#include "shadow/shdRun.h"
#include "shadow/shdVerts.h"

namespace {

bool finiteCorners(const CapBuild* b, const PolyDesc& d) {
  for (int k = 0; k < d.numVerts; ++k)
    if (!finitePoint(vertPos(b->values + static_cast<int64_t>(polyVertex(b->in, d, k)) * b->numVars))) return false;
  return true;
}

}  // namespace

void capGeometry(CapBuild* b) {
  const PolyList* pl = b->in;
  for (int j = 0; j < pl->numPolys; ++j) {
    const PolyDesc& d = pl->polys[j];
    const int nv = d.numVerts;
    Vec3f pos{0.0f, 0.0f, 0.0f}, normals{0.0f, 0.0f, 0.0f}, n{0.0f, 0.0f, 0.0f};
    // The last vertex repeats the first: the first nv - 1 are the polygon's corners, and the
    // pairs (k, k + 1) its edges.
    if (nv > 1) {
      const float* vi = b->values + static_cast<int64_t>(polyVertex(pl, d, 0)) * b->numVars;
      Vec3f p = vertPos(vi);
      for (int k = 0; k + 1 < nv; ++k) {
        const float* vj = b->values + static_cast<int64_t>(polyVertex(pl, d, k + 1)) * b->numVars;
        const Vec3f q = vertPos(vj);
        vaccum(&pos, p);
        vaccum(&normals, vertNormal(vi));
        vaccum(&n, newellTerm(p, q));
        vi = vj;
        p = q;
      }
    }
    CapGeom& g = b->geom[j];
    g.c = vscale(pos, 1.0f / static_cast<float>(nv - 1));
    float len = std::sqrt(vdot(n, n));
    // Vertices all on one line, or fewer than two, give no plane. A vertex that is no finite
    // point, or sums beyond the range of a float, give no shadow that could be written.
    if (len == 0.0f) {
      g.kind = CAP_NONE;
      continue;
    }
    if (!std::isfinite(len) || !finitePoint(pos)) {
      if (!finiteCorners(b, d)) {
        if (firstWarning(SHD_WARN_POINTS))
          Error("umbragen: WARNING polygons with a vertex that is no finite point cast no shadows\n");
      } else {
        warnRange();
      }
      g.kind = CAP_NONE;
      continue;
    }
    g.n = vscale(n, 1.0f / len);
    g.kind = vdot(normals, g.n) < 0.0f ? CAP_FLIPPED : CAP_PLAIN;
  }
}

int mkCapPolys(CapBuild* b, const int16_t* codes, int light, Stream* capStream) {
  const PolyList* pl = b->in;
  const ShadowLight* l = &shd.lits[light];
  // The test of every polygon first, then the copies: the tests then follow one another without
  // a branch between them.
  for (int j = 0; j < pl->numPolys; ++j) b->faces[j] = b->geom[j].kind != CAP_NONE && facesLight(l, b->geom[j]);
  for (int j = 0; j < pl->numPolys; ++j) {
    if (!b->faces[j]) continue;
    const PolyDesc& d = pl->polys[j];
    if (checkCap(b, d, b->geom[j].n, codes[d.attrIdx], capStream)) return 1;
  }
  return 0;
}
