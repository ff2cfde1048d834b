// The light set, and the vertex lists a run can read.
#include "render/lights.h"

#include <cmath>

#include "runtime/Error.h"
#include "runtime/pgmName.h"
#include "scene/AttrList.h"

// Turns a scene's light list into a fixed-size set of positions or unit directions with
// ready-scaled colours. requireVertices ends the run unless the vertex values are readable and
// numerous enough, so takeLights calls it before fetching any vertex. Lights keep their list index
// in the set, and those beyond MAX_LIGHTS are dropped with a message.
void requireVertices(const VertList* vl, int numVars, const char* what) {
  if (!vertNumeric(vl)) {
    Error("%s: the vertex list of %s holds values of form %d and %d bytes, which cannot be read\n", getPgmName(),
          what, vl->type, vl->varSize);
    ourExit(EXIT_READ);
  }
  if (vl->numVars < numVars) {
    Error("%s: the vertex list of %s has %d values per vertex, %d needed\n", getPgmName(), what, vl->numVars, numVars);
    ourExit(EXIT_READ);
  }
}

void takeLights(LightSet& set, LightList* ll) {
  // Set even when the list is null or empty, which leaves a taken set of no lights.
  set.taken = true;
  set.count = 0;
  if (!ll || ll->numLights <= 0) return;
  requireVertices(ll->vertList, LIGHT_VERTEX_VARS, "a light list");
  if (ll->numLights > MAX_LIGHTS)
    Error("pac2pic: the scene has %d lights; the first %d are used\n", ll->numLights, MAX_LIGHTS);
  const int n = ll->numLights < MAX_LIGHTS ? ll->numLights : MAX_LIGHTS;
  for (int i = 0; i < n; ++i) {
    const LightDesc& d = ll->lights[i];
    Light& l = set.lights[i];
    l.positional = isPositional(d);
    if (l.positional) {
      const Vec3d p = vertPosAt(ll->vertList, d.vertIdx);
      l.v[0] = p.x;
      l.v[1] = p.y;
      l.v[2] = p.z;
    } else {
      const Vec3d dir = vertNormalAt(ll->vertList, d.vertIdx);
      double x = dir.x, y = dir.y, z = dir.z;
      const double len = std::sqrt(x * x + y * y + z * z);
      // A direction of no length lights nothing.
      if (len > 0.0 && std::isfinite(len)) {
        // Scaled to unit length: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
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
    const AttrDesc* a = d.attrIdx >= 0 ? getDescByIndex(ll->attrList, nullptr, d.attrIdx) : nullptr;
    if (a && descType(a) == ATTR_LIGHT) {
      const double intensity = ladIntensity(a);
      // A colour byte of 51 at intensity 2 gives 51 / 255 * 2 = 0.4; results above 1 are not
      // clamped. An infinite or NaN intensity makes the light black.
      for (int c = 0; c < 3; ++c) l.rgb[c] = ladColor(a)[c] / 255.0 * (std::isfinite(intensity) ? intensity : 0.0);
    }
    // Only a position can still be non-finite here, as bad directions were zeroed above. The light
    // goes black but keeps its slot, so later indices do not shift.
    if (!std::isfinite(l.v[0]) || !std::isfinite(l.v[1]) || !std::isfinite(l.v[2])) l.rgb[0] = l.rgb[1] = l.rgb[2] = 0.0;
  }
  set.count = n;
}
