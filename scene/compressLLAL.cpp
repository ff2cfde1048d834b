// Compressing the attributes a light list uses.
#include "runtime/getBytes.h"
#include "scene/LastWritten.h"
#include "scene/LightList.h"

int compressLLAL(LightList* ll, int mark) {
  AttrList* al = ll->attrList;
  if (!al) {
    compressAL(nullptr, nullptr, nullptr);  // its message
    return 1;
  }
  const int n = al->numAttrs;
  uint8_t* marks = static_cast<uint8_t*>(getBytes(static_cast<size_t>(n) + 1));
  int16_t* map = static_cast<int16_t*>(getBytes((static_cast<size_t>(n) + 1) * 2));
  for (int i = 0; i < n; ++i) marks[i] = 0;
  if (mark) {
    // A chain stops at what is marked already, so links that go round in a loop end too. A facet
    // index ends it after getDescByIndex's message.
    for (int i = 0; i < ll->numLights; ++i) {
      for (int idx = ll->lights[i].attrIdx; idx != -1;) {
        if (idx >= 0 && idx < n && marks[idx] == 1) break;
        const AttrDesc* d = getDescByIndex(al, nullptr, idx);
        if (!d) break;
        marks[idx] = 1;
        idx = descLink(d);
      }
    }
  }
  AttrList* newAL = compressAL(al, mark ? marks : nullptr, map);
  if (newAL != al) {
    scene::rebind(ll->attrList, newAL);
    for (int i = 0; i < ll->numLights; ++i) {
      int16_t& idx = ll->lights[i].attrIdx;
      if (idx >= 0 && idx < n) idx = map[idx];
    }
  }
  freeBytes(map);
  freeBytes(marks);
  return 0;
}
