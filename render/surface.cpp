// Surfaces from shader descriptors, and vertex lighting.
#include "render/surface.h"

#include <cmath>

#include "scene/AttrList.h"
#include "scene/ShaderDesc.h"

namespace {

// Shaders whose every coefficient is 0 (flat's defaults) still show their colour: they are
// lit with gouraud's default coefficients, not drawn black.
constexpr double DEFAULT_KA = 0.375, DEFAULT_KD = 0.625;

double finiteOr0(double v) { return std::isfinite(v) ? v : 0.0; }

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The light reaching a point with unit normal n, seen along the unit vector e toward the eye,
// in channels out[0..2], for one light.
void lightPoint(const double p[3], const double n[3], const double e[3], const Surface& s, const Light& l,
                float* out) {
  double d[3];
  if (l.positional) {
    for (int c = 0; c < 3; ++c) d[c] = l.v[c] - p[c];
    const double len = std::sqrt(dot(d, d));
    if (!(len > 0.0)) {
      out[0] = out[1] = out[2] = 0.0f;
      return;
    }
    for (double& c : d) c /= len;
  } else {
    for (int c = 0; c < 3; ++c) d[c] = l.v[c];
  }
  const double nl = dot(n, d);
  if (!(nl > 0.0)) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  double specular = 0.0;
  if (s.ks > 0.0) {
    double r[3];
    for (int c = 0; c < 3; ++c) r[c] = 2.0 * nl * n[c] - d[c];
    const double re = dot(r, e);
    if (re > 0.0) specular = s.ks * std::pow(re, s.sp > 0.0 ? s.sp : 1.0) * 255.0;
  }
  for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(l.rgb[c] * (s.kd * nl * s.rgb[c] + specular));
}

}  // namespace

Surface surfaceOf(PolyList* pl, int attrIdx) {
  Surface s{};
  s.flat = false;
  s.rgb[0] = s.rgb[1] = s.rgb[2] = 255.0;
  s.alpha = 255.0;
  s.ka = DEFAULT_KA;
  s.kd = DEFAULT_KD;
  s.ks = 0.0;
  s.sp = 1.0;
  // A chain can be no longer than the list without going round in a circle.
  int index = attrIdx;
  for (int steps = 0; index != -1 && steps <= pl->attrList->numAttrs; ++steps) {
    const AttrDesc* d = getDescByIndex(pl->attrList, pl->facetArray, index);
    if (!d) break;
    if (descType(d) == ATTR_SHADER) {
      const int shader = sdShader(d);
      if (shader == SHADER_SHADOW) {
        s.shadow = true;
        s.light = sdSp(d);
        s.facing = (sdShaderFlags(d) & SD_SHADOW_BACKFACE) ? -1 : 1;
        return s;
      }
      s.flat = shader != SHADER_GOURAUD && shader != SHADER_PHONG && shader != SHADER_METAL &&
               shader != SHADER_ENVIRONMENT;
      if (sdShaderFlags(d) & SD_FACET) s.flat = true;
      for (int c = 0; c < 3; ++c) s.rgb[c] = sdColor(d)[c];
      s.alpha = sdColor(d)[3];
      s.ka = finiteOr0(sdKa(d));
      s.kd = finiteOr0(sdKd(d));
      s.ks = finiteOr0(sdKs(d));
      s.sp = sdSp(d);
      if (s.ka == 0.0 && s.kd == 0.0 && s.ks == 0.0) {
        s.ka = DEFAULT_KA;
        s.kd = DEFAULT_KD;
      }
      return s;
    }
    index = descLink(d);
  }
  return s;
}

void lightVertices(RVert* v, int n, const double* normals, const double face[3], const Surface& s,
                   const LightSet& lights, double ambient) {
  // Which side the viewer sees, from the polygon's centre.
  double c[3] = {0, 0, 0};
  for (int k = 0; k < n; ++k) {
    c[0] += v[k].x;
    c[1] += v[k].y;
    c[2] += v[k].z;
  }
  for (double& x : c) x /= n;
  double front[3] = {face[0], face[1], face[2]};
  if (normals) {
    double sum[3] = {0, 0, 0};
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < 3; ++j) sum[j] += normals[3 * k + j];
    if (dot(sum, sum) > 0.0) {
      // The vertex normals say which side is the front; the outline's winding does not.
      if (dot(sum, face) < 0.0)
        for (double& x : front) x = -x;
    }
  }
  const double toEye[3] = {-c[0], -c[1], -c[2]};
  const double turn = dot(front, toEye) < 0.0 ? -1.0 : 1.0;

  for (int k = 0; k < n; ++k) {
    float* ch = v[k].ch;
    for (int j = 0; j < 3; ++j) ch[j] = static_cast<float>(s.ka * ambient * s.rgb[j]);
    double p[3], nrm[3], e[3];
    if (s.flat) {
      for (int j = 0; j < 3; ++j) {
        p[j] = c[j];
        nrm[j] = face[j];
      }
      if (dot(nrm, toEye) < 0.0)
        for (double& x : nrm) x = -x;
    } else {
      p[0] = v[k].x;
      p[1] = v[k].y;
      p[2] = v[k].z;
      const double* nk = normals ? normals + 3 * k : nullptr;
      const double* src = nk && dot(nk, nk) > 0.0 ? nk : nullptr;
      for (int j = 0; j < 3; ++j) nrm[j] = src ? src[j] * turn : face[j];
      if (!src && dot(nrm, toEye) < 0.0)
        for (double& x : nrm) x = -x;
    }
    const double el = std::sqrt(dot(p, p));
    for (int j = 0; j < 3; ++j) e[j] = el > 0.0 ? -p[j] / el : 0.0;
    for (int l = 0; l < lights.count; ++l) lightPoint(p, nrm, e, s, lights.lights[l], ch + 3 + 3 * l);
  }
}
