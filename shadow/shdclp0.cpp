// The backward projection of a cap polygon: the points whose shadow runs toward the viewer
// (the light lies at greater z) projected along the light's rays onto the near plane.
#include "shadow/shdclp0.h"

#include "shadow/shdclppl.h"

int projectBackward() {
  clipRoom(clip.numv);
  bool any = false;
  for (int k = 0; k < clip.numv; ++k) {
    clip.oldv[k] = clipVertex(k);
    clip.dirv[k] = getLightDir(clip.thisLight, clip.oldv[k]);
    clip.vald[k] = clip.dirv[k].z > 0.0f;
    any = any || clip.vald[k];
  }
  if (!any) return 0;
  return appendNearPolygon(projectPoints(1), true);
}
