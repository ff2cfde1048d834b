// Polygon groups within the lists' counts, with their vertices joined.
#include "tools/mesh2pac/Groups.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/getBytes.h"
#include "scene/VertList.h"
#include "scene/Vertex.h"
#include "tools/mesh2pac/floatHash.h"

namespace {

constexpr int VARS = VERT_VARS;
constexpr int32_t MAP_BAD = -2;  // a vertex that is no finite point
// The join table has at least twice as many slots as a group has vertices, so a probe ends
// after a few steps; a power of two, so that a hash picks a slot with a mask.
constexpr uint32_t SLOTS = 65536;

float asFloat(double v, bool* ok) {
  if (!(std::fabs(v) <= FLT_MAX)) {
    *ok = false;
    return 0.0f;
  }
  return static_cast<float>(v);
}

bool sameVertex(const float* a, const float* b) {
  for (int k = 0; k < VARS; ++k)
    if (!(a[k] == b[k])) return false;
  return true;
}

// The group's vertex of these values, added when it has none; the group has room for it.
int32_t joinVertex(Groups& g, const float* v) {
  uint32_t s = hashFloats(v, VARS) & (SLOTS - 1);
  for (;; s = (s + 1) & (SLOTS - 1)) {
    const int32_t k = g.slots[s];
    if (k == 0) break;
    if (sameVertex(g.values + static_cast<size_t>(k - 1) * VARS, v)) return k - 1;
  }
  const int32_t k = g.numVerts++;
  memcpy(g.values + static_cast<size_t>(k) * VARS, v, sizeof(float) * VARS);
  g.slots[s] = k + 1;
  return k;
}

// The vertex of a point and normal in the viewer's coordinates, or MAP_BAD when the point is
// no finite float. A normal that is not finite or has no length is written as 0, 0, 0: no
// normal, which the scene tools replace by the polygon's own.
int32_t vertexOf(Groups& g, Vec3d p, Vec3d n) {
  bool ok = true;
  const Vec3f pf{asFloat(p.x, &ok), asFloat(p.y, &ok), asFloat(p.z, &ok)};
  if (!ok) return MAP_BAD;
  const Vec3d u = unit(n);
  Vec3f nf{0.0f, 0.0f, 0.0f};
  if (finite(u) && length(u) > 0.5) nf = {static_cast<float>(u.x), static_cast<float>(u.y), static_cast<float>(u.z)};
  float v[VARS];
  setVert(v, pf, nf);
  return joinVertex(g, v);
}

void newGeneration(Groups& g) {
  if (++g.gen == 0) {
    memset(g.mapGen, 0, sizeof(uint32_t) * g.mapRoom);
    g.gen = 1;
  }
}

int writeGroup(Groups& g) {
  if (g.numPolys == 0) return 0;
  VertList* vl = takeObj(newVertList(g.numVerts, VARS, 4, VL_FLOAT, 0));
  memcpy(vertFloats(vl), g.values, sizeof(float) * VARS * static_cast<size_t>(g.numVerts));
  IndexPolys* pl = takeObj(newIndexPolys(g.numPolys, g.numVertNums, g.numPolys, 0));
  memcpy(pl->polys, g.polys, sizeof(PolyDesc) * static_cast<size_t>(g.numPolys));
  memcpy(pl->vertNums, g.vertNums, sizeof(int16_t) * static_cast<size_t>(g.numVertNums));
  bindListsToPL(pl, g.shaders, vl, nullptr);
  const int r = putPLPac(g.out, pl, 0);
  dropObj(pl);
  dropObj(vl);
  g.counts.polygons += g.numPolys;
  ++g.counts.groups;
  g.numVerts = g.numVertNums = g.numPolys = 0;
  memset(g.slots, 0, sizeof(int32_t) * SLOTS);
  newGeneration(g);
  return r ? 1 : 0;
}

// Makes room for a polygon of n corners, writing the group when it has none.
int roomFor(Groups& g, int n) {
  if (g.numVerts + n <= GROUP_MAX && g.numVertNums + n + 1 <= GROUP_MAX && g.numPolys < GROUP_MAX) return 0;
  return writeGroup(g);
}

// Appends the polygon of the m vertices in g.corners, after dropping repeats of a corner next
// to itself.
void appendPolygon(Groups& g, int m, int16_t attr) {
  int32_t* c = g.corners;
  int k = 0;
  for (int i = 0; i < m; ++i)
    if (k == 0 || c[i] != c[k - 1]) c[k++] = c[i];
  while (k > 1 && c[k - 1] == c[0]) --k;
  if (k < 3) {
    ++g.counts.flat;
    return;
  }
  PolyDesc& d = g.polys[g.numPolys];
  d.polyNum = static_cast<int16_t>(g.numPolys);
  d.attrIdx = attr;
  d.numVerts = static_cast<int16_t>(k + 1);
  d.firstVert = static_cast<int16_t>(g.numVertNums);
  ++g.numPolys;
  for (int i = 0; i < k; ++i) g.vertNums[g.numVertNums++] = static_cast<int16_t>(c[i]);
  g.vertNums[g.numVertNums++] = static_cast<int16_t>(c[0]);
}

// The group's vertex of mesh vertex i of the current instance.
int32_t meshVertex(Groups& g, const aiMesh* m, unsigned i) {
  if (g.mapGen[i] == g.gen) return g.mapIdx[i];
  const Vec3d p = applyPoint(g.point, toVec(m->mVertices[i]));
  const Vec3d n = m->mNormals ? applyLinear(g.normal, toVec(m->mNormals[i])) : Vec3d{0, 0, 0};
  const int32_t k = vertexOf(g, p, n);
  g.mapGen[i] = g.gen;
  g.mapIdx[i] = k;
  return k;
}

}  // namespace

void beginGroups(Groups& g, Stream* out, AttrList* shaders, uint32_t maxMeshVerts) {
  g.out = out;
  g.shaders = takeObj(shaders);
  g.values = static_cast<float*>(getBytes(sizeof(float) * VARS * GROUP_MAX));
  g.vertNums = static_cast<int16_t*>(getBytes(sizeof(int16_t) * GROUP_MAX));
  g.polys = static_cast<PolyDesc*>(getBytes(sizeof(PolyDesc) * GROUP_MAX));
  g.slots = static_cast<int32_t*>(getBytes(sizeof(int32_t) * SLOTS));
  memset(g.slots, 0, sizeof(int32_t) * SLOTS);
  g.mapRoom = maxMeshVerts > 0 ? maxMeshVerts : 1;
  g.mapIdx = static_cast<int32_t*>(getLBytes(sizeof(int32_t) * static_cast<uint64_t>(g.mapRoom)));
  g.mapGen = static_cast<uint32_t*>(getLBytes(sizeof(uint32_t) * static_cast<uint64_t>(g.mapRoom)));
  memset(g.mapGen, 0, sizeof(uint32_t) * g.mapRoom);
  g.gen = 1;
  g.corners = static_cast<int32_t*>(getBytes(sizeof(int32_t) * CORNERS_MAX));
  g.numVerts = g.numVertNums = g.numPolys = 0;
  g.point = g.normal = identityAffine();
  g.reverse = false;
  g.counts = GroupCounts{};
}

int addInstance(Groups& g, const Instance& in, const Affine& toViewer, int16_t attr) {
  const aiMesh* m = in.mesh;
  g.point = compose(toViewer, in.world);
  g.normal = normalMap(g.point);
  // The viewer's frame is left-handed, the model's right-handed: a map that keeps the sense of
  // turn of the model's space (a node's mirror image aside) reverses it here, and the corners
  // go the other way round to keep the outline counterclockwise about the normal.
  g.reverse = linearDet(g.point) < 0.0;
  newGeneration(g);
  int failed = 0;
  forEachFace(
      in,
      [&](const unsigned* corners, unsigned n) {
        if (failed) return;
        if (n > static_cast<unsigned>(CORNERS_MAX)) {
          ++g.counts.tooLarge;
          return;
        }
        const int nc = static_cast<int>(n);
        if (roomFor(g, nc)) {
          failed = 1;
          return;
        }
        for (int k = 0; k < nc; ++k) {
          const int32_t v = meshVertex(g, m, corners[g.reverse ? nc - 1 - k : k]);
          if (v == MAP_BAD) {
            ++g.counts.notFinite;
            return;
          }
          g.corners[k] = v;
        }
        appendPolygon(g, nc, attr);
      },
      &g.counts.pointsLines);
  return failed;
}

int addPolygon(Groups& g, const Vec3d* corners, int n, Vec3d normal, int16_t attr) {
  if (n > CORNERS_MAX) return 0;
  if (roomFor(g, n)) return 1;
  for (int k = 0; k < n; ++k) {
    const int32_t v = vertexOf(g, corners[k], normal);
    if (v == MAP_BAD) {
      ++g.counts.notFinite;
      return 0;
    }
    g.corners[k] = v;
  }
  appendPolygon(g, n, attr);
  return 0;
}

int endGroups(Groups& g) { return writeGroup(g); }

void freeGroups(Groups& g) {
  freeBytes(g.values);
  freeBytes(g.vertNums);
  freeBytes(g.polys);
  freeBytes(g.slots);
  freeBytes(g.mapIdx);
  freeBytes(g.mapGen);
  freeBytes(g.corners);
  dropObj(g.shaders);
  g.shaders = nullptr;
}
