// The run settings and their initial values.
#include "shadow/shdRun.h"

#include "runtime/Error.h"

// One settings object shared by the whole generator; resetting it also clears the warned bits, so
// each warning can be given again.
ShadowRun shd;

void initShadowRun() {
  shd.worldSize = WORLD_SIZE_DEFAULT;
  shd.sceneExtent = 0.0f;
  shd.lightOffset = 0;
  shd.passBoth = 1;
  shd.noDefaultLights = 0;
  shd.umbragenistValue = 0;
  shd.debug = 0;
  shd.userLights = 0;
  shd.initCaps = 1;
  shd.lightKnt = 0;
  shd.lits = nullptr;
  shd.capFileNameBuf[0] = 0;
  shd.actions = nullptr;
  shd.warned = 0;
}

bool firstWarning(uint16_t which) {
  // With warned at 0x0004, a call with 0x0008 returns true and leaves 0x000C; the same call again
  // returns false.
  if (shd.warned & which) return false;
  shd.warned |= which;
  return true;
}

void warnRange() {
  if (firstWarning(SHD_WARN_RANGE)) Error("umbragen: WARNING shadow polygons beyond the range of a float are left out\n");
}
