// Letting go of every reader and writer state of the scene model at the end of a run.
#include "scene/sceneLib.h"

void freeSceneState() {
  freeGetAL();
  freeGetVL();
  freeGetFA();
  freeGetPL();
  freeGetLL();
  freeGetCAM();
  freePutAL();
  freePutVL();
  freePutPL();
  freePutLL();
  freeAttrTypes();
}
