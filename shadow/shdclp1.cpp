// The forward projection of a cap polygon: the part of it in front of the near plane, cut off at
// the plane, with the points whose shadow runs away from the viewer projected onto the plane.
#include "shadow/shdclp1.h"

#include "shadow/shdclppl.h"

namespace {

// Where the edge from p to q crosses the near plane.
Vec3f crossing(Vec3f p, Vec3f q) {
  const float s = (clip.nearCl - p.z) / (q.z - p.z);
  return {p.x + (q.x - p.x) * s, p.y + (q.y - p.y) * s, clip.nearCl};
}

}  // namespace

int projectForward() {
  const int numv = clip.numv;
  // Each vertex gives itself and a crossing at most, and the closing copy one more.
  clipRoom(2 * numv + 1);
  const float nearCl = clip.nearCl;
  int m = 0;
  for (int k = 0; k < numv; ++k) {
    const Vec3f p = clipVertex(k), q = clipVertex(k + 1 < numv ? k + 1 : 0);
    if (p.z >= nearCl) {
      if (q.z < nearCl) clip.oldv[m++] = crossing(p, q);
    } else if (p.z < nearCl) {
      clip.oldv[m++] = p;
      if (q.z > nearCl) clip.oldv[m++] = crossing(p, q);
    }
  }
  if (m > 0 && !vequal(clip.oldv[m - 1], clip.oldv[0])) {
    clip.oldv[m] = clip.oldv[0];
    ++m;
  }
  clip.numv = m;
  bool any = false;
  for (int k = 0; k < m; ++k) {
    clip.dirv[k] = getLightDir(clip.thisLight, clip.oldv[k]);
    clip.vald[k] = clip.dirv[k].z < 0.0f;
    any = any || clip.vald[k];
  }
  if (!any) return 0;
  return appendNearPolygon(projectPoints(-1), false);
}
