// Gathering a scene's polygons into meshes.
#include "tools/pac2mesh/SceneMeshes.h"

#include <cstring>

#include "packet/PacketFilter.h"
#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/sceneLib.h"

namespace {

struct Gather {
  bool shadows;
  SceneMeshes* out;
  int64_t lists;  // polygon lists read
};

double value(const VertList* vl, int i, int k) {
  const size_t at = static_cast<size_t>(i) * static_cast<size_t>(vl->numVars) + static_cast<size_t>(k);
  switch (vl->type) {
    case VL_FIXED:
      return static_cast<const int32_t*>(vl->data)[at] / 65536.0;
    case VL_SHORT:
      return static_cast<const int16_t*>(vl->data)[at];
    default:
      return static_cast<const float*>(vl->data)[at];
  }
}

void checkVertices(const VertList* vl) {
  const bool fits = ((vl->type == VL_FLOAT || vl->type == VL_FIXED) && vl->varSize == 4) ||
                    (vl->type == VL_SHORT && vl->varSize == 2);
  if (!fits) {
    Error("pac2mesh: the vertex list of a polygon list holds values of form %d and %d bytes, which cannot be read\n",
          vl->type, vl->varSize);
    ourExit(EXIT_READ);
  }
  if (vl->numVars < 5) {
    Error("pac2mesh: the vertex list of a polygon list has %d values per vertex, 5 needed\n", vl->numVars);
    ourExit(EXIT_READ);
  }
}

// What a polygon's attribute makes of it: the first shader on its link chain (facet entries
// followed); white without one.
MeshKey keyOf(PolyList* pl, int attrIdx) {
  MeshKey k{false, 0, 0, {255, 255, 255, 255}};
  int index = attrIdx;
  for (int steps = 0; index != -1 && steps <= pl->attrList->numAttrs; ++steps) {
    const AttrDesc* d = getDescByIndex(pl->attrList, pl->facetArray, index);
    if (!d) break;
    if (descType(d) == ATTR_SHADER) {
      if (sdShader(d) == SHADER_SHADOW) {
        k.shadow = true;
        k.light = sdSp(d);
        k.facing = (sdShaderFlags(d) & SD_SHADOW_BACKFACE) ? -1 : 1;
      } else {
        memcpy(k.color, sdColor(d), 4);
      }
      return k;
    }
    index = descLink(d);
  }
  return k;
}

bool sameKey(const MeshKey& a, const MeshKey& b) {
  if (a.shadow != b.shadow) return false;
  if (a.shadow) return a.light == b.light && a.facing == b.facing;
  return memcmp(a.color, b.color, 4) == 0;
}

SceneMesh* meshFor(SceneMeshes& m, const MeshKey& key) {
  for (int32_t i = 0; i < m.meshes.count; ++i)
    if (sameKey(m.meshes.items[i]->key, key)) return m.meshes.items[i];
  SceneMesh* s = static_cast<SceneMesh*>(getBytes(sizeof(SceneMesh)));
  memset(static_cast<void*>(s), 0, sizeof(SceneMesh));
  s->key = key;
  s->normals = true;
  m.meshes.push(s, 8);
  return s;
}

// The mesh's vertex for vertex v of the polygon list's vertex list.
uint32_t meshVertex(SceneMesh* m, int64_t list, const VertList* vl, int v) {
  if (m->list != list) {
    m->list = list;
    m->taken.reserve(vl->numVerts);
    m->taken.count = vl->numVerts;
    for (int i = 0; i < vl->numVerts; ++i) m->taken.items[i] = -1;
  }
  int32_t& t = m->taken.items[v];
  if (t >= 0) return static_cast<uint32_t>(t);
  t = m->pos.count / 3;
  m->pos.push(static_cast<float>(value(vl, v, 0)), 64);
  m->pos.push(static_cast<float>(value(vl, v, 1)), 64);
  m->pos.push(static_cast<float>(-value(vl, v, 4)), 64);
  if (vl->numVars >= 6) {
    m->normal.push(static_cast<float>(value(vl, v, 2)), 64);
    m->normal.push(static_cast<float>(value(vl, v, 3)), 64);
    m->normal.push(static_cast<float>(-value(vl, v, 5)), 64);
  } else {
    m->normals = false;
  }
  return static_cast<uint32_t>(t);
}

bool samePlace(const VertList* vl, int a, int b) {
  return value(vl, a, 0) == value(vl, b, 0) && value(vl, a, 1) == value(vl, b, 1) && value(vl, a, 4) == value(vl, b, 4);
}

int polygonList(PolyList* pl, Stream*, PacketHeader*, void* arg) {
  takeObj(pl);
  Gather& g = *static_cast<Gather*>(arg);
  const int64_t list = ++g.lists;
  const VertList* vl = pl->vertList;
  if (pl->numPolys > 0) checkVertices(vl);
  const int16_t* nums = pl->type == PL_INDEXED ? static_cast<IndexPolys*>(pl)->vertNums : nullptr;
  for (int i = 0; i < pl->numPolys; ++i) {
    const PolyDesc& p = pl->polys[i];
    const MeshKey key = keyOf(pl, p.attrIdx);
    if (key.shadow != g.shadows) continue;
    auto vertex = [&](int k) { return nums ? nums[p.firstVert + k] : p.firstVert + k; };
    int n = p.numVerts;
    if (n > 1 && samePlace(vl, vertex(0), vertex(n - 1))) --n;
    if (n < 3) continue;
    SceneMesh* m = meshFor(*g.out, key);
    if (m->starts.count == 0) m->starts.push(0, 64);
    // Reversed: the mirror image of z turns the outline the other way.
    for (int k = n - 1; k >= 0; --k) m->corners.push(meshVertex(m, list, vl, vertex(k)), 256);
    m->starts.push(static_cast<uint32_t>(m->corners.count), 64);
    ++g.out->polygons;
  }
  dropObj(pl);
  return 0;
}

int skip(Stream* in, Stream*, PacketHeader* hdr, void*) { return skipStream(in, hdr->numBytes) ? 1 : 0; }

constexpr uint32_t MAJOR = 0xFF;
const PacketAction actions[] = {
    {PAC_ATTRLIST, MAJOR, getALPac},
    {PAC_VERTLIST, MAJOR, getVLPac},
    {PAC_SIMPLEPOLYS, MAJOR, getPLPac},
    {PAC_INDEXPOLYS, MAJOR, getPLPac},
    {PAC_HOMARRAY | HA_FACETS << 8, 0xFFFF, getFAPac},
    {0, 0, skip},
    {0, 0, nullptr},
};

}  // namespace

void gatherScene(const char* name, bool shadows, SceneMeshes& out) {
  Gather g{shadows, &out, 0};
  initGetAL(nullptr);
  initGetVL(nullptr);
  initGetFA(nullptr);
  initGetPL(polygonList);
  copyNoMatchPackets(0);
  PacketFilter* pf = newPacketFilter(name, nullptr, nullptr);
  if (!pf) ourExit(EXIT_OPEN_IN);
  if (filterPackets(pf, actions, &g)) {
    Error("pac2mesh: the scene '%s' cannot be read\n", name);
    ourExit(EXIT_READ);
  }
  freePacketFilter(pf);
  freeSceneState();
}

void freeSceneMeshes(SceneMeshes& m) {
  for (int32_t i = 0; i < m.meshes.count; ++i) {
    SceneMesh* s = m.meshes.items[i];
    s->pos.release();
    s->normal.release();
    s->starts.release();
    s->corners.release();
    s->taken.release();
    freeBytes(s);
  }
  m.meshes.release();
}
