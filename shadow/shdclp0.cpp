// The backward projection of a cap polygon: the part of it beyond the near plane, with the points
// whose shadow runs toward the viewer (the light lies at greater z) projected along the light's
// rays onto the plane.
#include "shadow/shdclp0.h"

#include "shadow/shdclppl.h"

int projectBackward() {
  // A point's shadow runs from it away from the light. Toward the viewer it meets the plane only
  // from the far side: the part of the polygon between the eye and the plane casts nothing onto
  // it, however its light lies, and is cut away first.
  if (!cutAtNear(1)) return 0;
  bool any = false;
  for (int k = 0; k < clip.numv; ++k) {
    clip.dirv[k] = getLightDir(clip.thisLight, clip.cutv[k]);
    // A point in the plane is its own shadow there, also for a light that runs along the plane
    // (which then sweeps it across the plane, away from the light).
    clip.vald[k] = clip.dirv[k].z > 0.0f || (clip.dirv[k].z == 0.0f && clip.cutv[k].z == clip.nearCl);
    any = any || clip.vald[k];
  }
  if (!any) return 0;
  return appendNearPolygon(projectPoints(1), true);
}
