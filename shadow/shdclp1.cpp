// The forward projection of a cap polygon: the part of it in front of the near plane, cut off at
// the plane, with the points whose shadow runs away from the viewer projected onto the plane.
#include "shadow/shdclp1.h"

#include "shadow/shdclppl.h"

int projectForward() {
  // Away from the viewer a point's shadow meets the plane only from the eye's side: a light on
  // the eye's side of the plane (between the eye and the point, dirv.z < 0) casts the part of
  // the polygon in front of the plane onto it; the part beyond casts nothing there.
  if (!cutAtNear(-1)) return 0;
  bool any = false;
  for (int k = 0; k < clip.numv; ++k) {
    clip.dirv[k] = getLightDir(clip.thisLight, clip.cutv[k]);
    clip.vald[k] = clip.dirv[k].z < 0.0f;
    any = any || clip.vald[k];
  }
  if (!any) return 0;
  return appendNearPolygon(projectPoints(-1), false);
}
