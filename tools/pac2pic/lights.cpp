// The light set and the reading of vertex values.
#include "tools/pac2pic/lights.h"

#include <cmath>

#include "runtime/Error.h"
#include "scene/AttrList.h"

// Reads vertex values in any of three numeric forms and turns a scene's light list into the fixed
// set used for shading. vertValue trusts the list's type and value count, so checkVertForm has to
// pass a list before its values are read, as takeLights does. Each light is then reduced to a
// position or unit direction and a colour, stored under its index in the list.
double vertValue(const VertList* vl, int vertex, int value) {
  const size_t i = static_cast<size_t>(vertex) * static_cast<size_t>(vl->numVars) + static_cast<size_t>(value);
  switch (vl->type) {
    case VL_FIXED:
      // Fixed values carry 16 fraction bits: 98304 is 1.5.
      return static_cast<const int32_t*>(vl->data)[i] / 65536.0;
    case VL_SHORT:
      return static_cast<const int16_t*>(vl->data)[i];
    default:
      return static_cast<const float*>(vl->data)[i];
  }
}

void checkVertForm(const VertList* vl, int numVars, const char* what) {
  // A type other than these three must stop here, since vertValue would read it as floats.
  const bool fits = (vl->type == VL_FLOAT && vl->varSize == 4) || (vl->type == VL_FIXED && vl->varSize == 4) ||
                    (vl->type == VL_SHORT && vl->varSize == 2);
  if (!fits) {
    Error("pac2pic: the vertex list of %s holds values of form %d and %d bytes, which cannot be read\n", what,
          vl->type, vl->varSize);
    ourExit(EXIT_READ);
  }
  if (vl->numVars < numVars) {
    Error("pac2pic: the vertex list of %s has %d values per vertex, %d needed\n", what, vl->numVars, numVars);
    ourExit(EXIT_READ);
  }
}

void takeLights(LightSet& set, LightList* ll) {
  set.taken = true;
  set.count = 0;
  // A null or empty list still counts as taken, with no lights.
  if (!ll || ll->numLights <= 0) return;
  checkVertForm(ll->vertList, LIGHT_VERTEX_VARS, "a light list");
  if (ll->numLights > MAX_LIGHTS)
    Error("pac2pic: the scene has %d lights; the first %d are used\n", ll->numLights, MAX_LIGHTS);
  const int n = ll->numLights < MAX_LIGHTS ? ll->numLights : MAX_LIGHTS;
  for (int i = 0; i < n; ++i) {
    const LightDesc& d = ll->lights[i];
    Light& l = set.lights[i];
    l.positional = (d.flags & LIGHT_POSITIONAL) != 0;
    const int vi = d.vertIdx;
    if (l.positional) {
      // A vertex keeps its position in values 0, 1, 4 and its direction in 2, 3, 5.
      l.v[0] = vertValue(ll->vertList, vi, 0);
      l.v[1] = vertValue(ll->vertList, vi, 1);
      l.v[2] = vertValue(ll->vertList, vi, 4);
    } else {
      double x = vertValue(ll->vertList, vi, 2), y = vertValue(ll->vertList, vi, 3), z = vertValue(ll->vertList, vi, 5);
      const double len = std::sqrt(x * x + y * y + z * z);
      // A direction of no length lights nothing.
      if (len > 0.0 && std::isfinite(len)) {
        x /= len;
        y /= len;
        z /= len;
      } else {
        x = y = z = 0.0;
      }
      l.v[0] = x;
      l.v[1] = y;
      l.v[2] = z;
    }
    // White of intensity 1 unless a light attribute says otherwise.
    l.rgb[0] = l.rgb[1] = l.rgb[2] = 1.0;
    // A negative index means no attribute, so the light stays white.
    const AttrDesc* a = d.attrIdx >= 0 ? getDescByIndex(ll->attrList, nullptr, d.attrIdx) : nullptr;
    if (a && descType(a) == ATTR_LIGHT) {
      const double intensity = ladIntensity(a);
      for (int c = 0; c < 3; ++c) l.rgb[c] = ladColor(a)[c] / 255.0 * (std::isfinite(intensity) ? intensity : 0.0);
    }
    // An unusable position turns the light black instead of dropping it, so that later lights keep
    // their numbers.
    if (!std::isfinite(l.v[0]) || !std::isfinite(l.v[1]) || !std::isfinite(l.v[2])) l.rgb[0] = l.rgb[1] = l.rgb[2] = 0.0;
  }
  set.count = n;
}
