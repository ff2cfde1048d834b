// Gathering a scene's polygons into meshes.
#include "tools/pac2mesh/SceneMeshes.h"

#include <cstring>

#include "render/lights.h"
#include "render/surface.h"
#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/Vertex.h"
#include "scene/readScene.h"
#include "scene/sceneLib.h"

namespace {

// Sorts the polygons of a scene into meshes by surface while the scene is being read. The reader
// hands each polygon list to polygonList, with a Gather as the state kept between calls; each
// polygon's attribute gives a key, the key finds or makes a mesh, and the corners are turned into
// that mesh's own vertex numbers. Each mesh remembers which vertices of the current list it
// already holds, so polygons sharing a vertex in the list share it in the mesh too, while a new
// list starts afresh.
struct Gather {
  bool shadows;
  SceneMeshes* out;
  int64_t lists;  // polygon lists read
};

// What a polygon's attribute makes of it.
MeshKey keyOf(PolyList* pl, int attrIdx) {
  const Surface s = surfaceOf(pl, attrIdx);
  MeshKey k{s.shadow, s.light, s.facing, {0, 0, 0, 0}};
  if (!s.shadow) {
    for (int c = 0; c < 3; ++c) k.color[c] = static_cast<uint8_t>(s.rgb[c]);
    k.color[3] = static_cast<uint8_t>(s.alpha);
  }
  return k;
}

// Shadow polygons are told apart by light and side, ordinary ones by colour and alpha alone: two
// shaders of the same colour end up in one mesh.
bool sameKey(const MeshKey& a, const MeshKey& b) {
  if (a.shadow != b.shadow) return false;
  if (a.shadow) return a.light == b.light && a.facing == b.facing;
  return memcmp(a.color, b.color, 4) == 0;
}

SceneMesh* meshFor(SceneMeshes& m, const MeshKey& key) {
  for (int32_t i = 0; i < m.meshes.count; ++i)
    if (sameKey(m.meshes.items[i]->key, key)) return m.meshes.items[i];
  SceneMesh* s = static_cast<SceneMesh*>(getBytes(sizeof(SceneMesh)));
  // Zeroed, list is 0, which matches no list, as they count from 1; the first vertex therefore
  // sets up taken.
  memset(static_cast<void*>(s), 0, sizeof(SceneMesh));
  s->key = key;
  s->normals = true;
  m.meshes.push(s, 8);
  return s;
}

// The mesh's vertex for vertex v of the polygon list's vertex list.
uint32_t meshVertex(SceneMesh* m, int64_t list, const VertList* vl, int v) {
  // Vertex numbers mean something only within their own list, so what was taken from the one
  // before is forgotten.
  if (m->list != list) {
    m->list = list;
    m->taken.reserve(vl->numVerts);
    m->taken.count = vl->numVerts;
    for (int i = 0; i < vl->numVerts; ++i) m->taken.items[i] = -1;
  }
  int32_t& t = m->taken.items[v];
  if (t >= 0) return static_cast<uint32_t>(t);
  // The number is fixed before the position is pushed: with 12 floats in pos, the new vertex is
  // number 4.
  t = m->pos.count / 3;
  const Vec3d p = vertPosAt(vl, v);
  m->pos.push(static_cast<float>(p.x), 64);
  m->pos.push(static_cast<float>(p.y), 64);
  m->pos.push(static_cast<float>(-p.z), 64);
  if (vl->numVars >= VERT_VARS) {
    const Vec3d n = vertNormalAt(vl, v);
    m->normal.push(static_cast<float>(n.x), 64);
    m->normal.push(static_cast<float>(n.y), 64);
    m->normal.push(static_cast<float>(-n.z), 64);
  } else {
    // One vertex without a normal settles it for the whole mesh: normal is now shorter than pos
    // and no longer runs in step with it.
    m->normals = false;
  }
  return static_cast<uint32_t>(t);
}

bool samePlace(const VertList* vl, int a, int b) {
  const Vec3d p = vertPosAt(vl, a), q = vertPosAt(vl, b);
  return p.x == q.x && p.y == q.y && p.z == q.z;
}

int polygonList(PolyList* pl, Stream*, PacketHeader*, void* arg) {
  takeObj(pl);
  Gather& g = *static_cast<Gather*>(arg);
  const int64_t list = ++g.lists;
  const VertList* vl = pl->vertList;
  if (pl->numPolys > 0) requireVertices(vl, VERT_POS_VARS, "a polygon list");
  const int16_t* nums = pl->type == PL_INDEXED ? static_cast<IndexPolys*>(pl)->vertNums : nullptr;
  for (int i = 0; i < pl->numPolys; ++i) {
    const PolyDesc& p = pl->polys[i];
    const MeshKey key = keyOf(pl, p.attrIdx);
    if (key.shadow != g.shadows) continue;
    auto vertex = [&](int k) { return nums ? nums[p.firstVert + k] : p.firstVert + k; };
    int n = p.numVerts;
    if (n > 1 && samePlace(vl, vertex(0), vertex(n - 1))) --n;
    // Tested before meshFor, so that no mesh is made without a face.
    if (n < 3) continue;
    SceneMesh* m = meshFor(*g.out, key);
    // The leading 0 makes starts one longer than the number of faces: a square and then a triangle
    // give 0, 4, 7.
    if (m->starts.count == 0) m->starts.push(0, 64);
    // Reversed: the mirror image of z turns the outline the other way.
    for (int k = n - 1; k >= 0; --k) m->corners.push(meshVertex(m, list, vl, vertex(k)), 256);
    m->starts.push(static_cast<uint32_t>(m->corners.count), 64);
    ++g.out->polygons;
  }
  dropObj(pl);
  return 0;
}

}  // namespace

// Adds to what out already holds without clearing it, so out must be set up by the caller.
void gatherScene(const char* name, bool shadows, SceneMeshes& out) {
  Gather g{shadows, &out, 0};
  switch (readSceneFile(name, polygonList, &g)) {
    case SCENE_NOT_OPENED:
      ourExit(EXIT_OPEN_IN);
    case SCENE_DAMAGED:
      Error("pac2mesh: the scene '%s' cannot be read\n", name);
      ourExit(EXIT_READ);
    case SCENE_UNRESOLVED:
      ourExit(EXIT_ATTRTYPE);
    case SCENE_READ:
      break;
  }
}

// The meshes are raw memory without destructors, so their vectors are released by hand before the
// block itself.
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
