// Facing classification: the shadow list of a working list, each polygon marked as facing the
// viewer at the origin or facing away from it.
#include "shadow/shddirpl.h"

#include "runtime/getBytes.h"
#include "scene/LastWritten.h"
#include "scene/ShaderDesc.h"
#include "shadow/shdMath.h"
#include "shadow/shdVerts.h"

namespace {

// A shadow shader with the working shader's colour and light number, the given shader flags.
AttrDesc* shadowCopy(const AttrDesc* d, uint8_t shaderFlags) {
  AttrDesc* c = getDefaultSD(SHADER_SHADOW);
  // The working lists hold only shadow shaders; anything else keeps the defaults.
  if (descType(d) == ATTR_SHADER && descLength(d) >= SHADERDESC_SIZE) {
    setSdColor(c, sdColor(d));
    setSdSp(c, sdSp(d));
  }
  setSdShaderFlags(c, shaderFlags);
  return c;
}

// The shadow list's vertices: x, y, 0, 0, z of each working vertex.
VertList* shadowVerts(VertList* wv) {
  VertList* sv = newVertList(wv->numVerts, VERT_POS_VARS, 4, VL_FLOAT, wv->flags);
  const float* src = vertFloats(wv);
  float* dst = vertFloats(sv);
  for (int k = 0; k < wv->numVerts; ++k, src += wv->numVars, dst += VERT_POS_VARS) {
    dst[VX] = src[VX];
    dst[VY] = src[VY];
    dst[VNX] = 0.0f;
    dst[VNY] = 0.0f;
    dst[VZ] = src[VZ];
  }
  return sv;
}

// Whether polygon d faces away from the viewer at the origin: its normal (the sum of its vertex
// normals, or for an indexed list its Newell normal) points away from the origin as seen from
// its centroid. A polygon of fewer than two vertices has no centroid, and a NaN test says
// nothing: both count as facing away.
bool facesAway(const PolyList* w, const PolyDesc& d) {
  const int nv = d.numVerts;
  if (nv < 2) return true;
  const float* values = vertFloats(w->vertList);
  const int stride = w->vertList->numVars;
  Vec3f pos{0.0f, 0.0f, 0.0f}, n{0.0f, 0.0f, 0.0f};
  for (int k = 0; k + 1 < nv; ++k) {
    const float* vk = values + static_cast<int64_t>(polyVertex(w, d, k)) * stride;
    vaccum(&pos, vertPos(vk));
    if (w->type == PL_SIMPLE) {
      vaccum(&n, vertNormal(vk));
    } else {
      const float* vj = values + static_cast<int64_t>(polyVertex(w, d, k + 1)) * stride;
      vaccum(&n, newellTerm(vertPos(vk), vertPos(vj)));
    }
  }
  const float m = static_cast<float>(nv - 1);
  const Vec3f c = vdiv(pos, m);
  const Vec3f toViewer{-c.x, -c.y, -c.z};
  return !(vdot(n, toViewer) > 0.0f);
}

}  // namespace

AttrList* addRearFacingAttrs(AttrList* al, const uint8_t* front, const uint8_t* back, int16_t* map) {
  const int n = al->numAttrs;
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (front[i] && back[i]) ++m;
  AttrList* out = newAttrList(n + m, 0, 0);
  int next = n;
  for (int i = 0; i < n; ++i) {
    const AttrDesc* d = getDescByIndex(al, nullptr, i);
    if (front[i]) {
      out->entries[i].desc = shadowCopy(d, 0);
      if (back[i]) {
        out->entries[next].desc = shadowCopy(d, SD_SHADOW_BACKFACE);
        map[i] = static_cast<int16_t>(next++);
      }
    } else if (back[i]) {
      out->entries[i].desc = shadowCopy(d, SD_SHADOW_BACKFACE);
      map[i] = static_cast<int16_t>(i);
    }
  }
  return out;
}

PolyList* shddirpl(PolyList* w) {
  compressPLAL(w, 1);
  convVertList(w->vertList, VL_FLOAT);

  PolyList* s;
  if (w->type == PL_SIMPLE) {
    s = newSimplePolys(w->numPolys, w->auxCount, 0x0100);
  } else {
    IndexPolys* iw = static_cast<IndexPolys*>(w);
    IndexPolys* is = newIndexPolys(w->numPolys, iw->numVertNums, w->auxCount, 0x0100);
    for (int k = 0; k < iw->numVertNums; ++k) is->vertNums[k] = iw->vertNums[k];
    s = is;
  }
  takeObj(s);
  scene::rebind(s->vertList, shadowVerts(w->vertList));

  const int n = w->attrList->numAttrs;
  uint8_t* front = static_cast<uint8_t*>(getBytes(static_cast<size_t>(n) + 1));
  uint8_t* back = static_cast<uint8_t*>(getBytes(static_cast<size_t>(n) + 1));
  int16_t* map = static_cast<int16_t*>(getBytes(sizeof(int16_t) * (static_cast<size_t>(n) + 1)));
  uint8_t* away = static_cast<uint8_t*>(getBytes(static_cast<size_t>(w->numPolys) + 1));
  for (int i = 0; i < n; ++i) front[i] = back[i] = 0;

  // compressPLAL has checked every attribute index against the list.
  for (int j = 0; j < w->numPolys; ++j) {
    const PolyDesc& d = w->polys[j];
    s->polys[j] = d;
    away[j] = facesAway(w, d);
    (away[j] ? back : front)[d.attrIdx] = 1;
  }
  scene::rebind(s->attrList, addRearFacingAttrs(w->attrList, front, back, map));
  for (int j = 0; j < w->numPolys; ++j)
    if (away[j]) s->polys[j].attrIdx = map[s->polys[j].attrIdx];

  freeBytes(away);
  freeBytes(map);
  freeBytes(back);
  freeBytes(front);
  return s;
}
