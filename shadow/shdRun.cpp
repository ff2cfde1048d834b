// The run settings and their initial values.
#include "shadow/shdRun.h"

ShadowRun shd;

void initShadowRun() {
  shd.worldSize = WORLD_SIZE_DEFAULT;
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
}
