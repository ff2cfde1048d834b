// Smooth normals where a mesh has none.
#include "tools/mesh2pac/normals.h"

#include <cmath>
#include <cstring>

#include "runtime/getBytes.h"
#include "tools/mesh2pac/floatHash.h"

namespace {

// Gives a mesh without normals one per vertex, in three passes. The face pass adds each usable
// face's area-weighted normal to its corners' sums, the table pass folds the sums of vertices at
// equal positions into the first of them, and the last pass scales that sum to unit length for
// each vertex of the group. Positions must match exactly, so vertices a rounding error apart stay
// separate.
bool samePlace(const aiVector3D& a, const aiVector3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

void smoothMesh(aiMesh* m) {
  const uint64_t n = m->mNumVertices;
  if (n == 0 || !m->mVertices || !m->mFaces || m->mNormals) return;
  double* sum = static_cast<double*>(getLBytes(3 * sizeof(double) * n));
  memset(sum, 0, 3 * sizeof(double) * n);
  bool anyFace = false;
  for (unsigned f = 0; f < m->mNumFaces; ++f) {
    const aiFace& face = m->mFaces[f];
    if (face.mNumIndices < 3 || !face.mIndices) continue;
    bool inRange = true;
    // The whole face is checked before anything is added, so a face with one bad index adds
    // nothing to its good corners.
    for (unsigned c = 0; c < face.mNumIndices && inRange; ++c) inRange = face.mIndices[c] < n;
    if (!inRange) continue;
    double nx = 0, ny = 0, nz = 0;
    for (unsigned c = 0; c < face.mNumIndices; ++c) {
      const aiVector3D& a = m->mVertices[face.mIndices[c]];
      const aiVector3D& b = m->mVertices[face.mIndices[c + 1 == face.mNumIndices ? 0 : c + 1]];
      // The result is twice the area long: for (0,0,0), (1,0,0), (0,1,0) only the second edge
      // counts, (1 - 0) * (0 + 1), so nz = 1 for an area of 0.5.
      nx += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
      ny += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
      nz += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
    }
    for (unsigned c = 0; c < face.mNumIndices; ++c) {
      double* s = sum + 3 * static_cast<uint64_t>(face.mIndices[c]);
      s[0] += nx;
      s[1] += ny;
      s[2] += nz;
    }
    anyFace = true;
  }
  if (!anyFace) {
    freeBytes(sum);
    return;
  }

  // The vertices at one place: each finds the first of them through a table of twice as many
  // slots as vertices (a power of two), adds its sum to that one's and takes that one's
  // normal at the end.
  uint64_t slots = 2;
  while (slots < 2 * n) slots *= 2;
  uint32_t* table = static_cast<uint32_t*>(getLBytes(sizeof(uint32_t) * slots));  // vertex + 1, 0 free
  memset(table, 0, sizeof(uint32_t) * slots);
  uint32_t* first = static_cast<uint32_t*>(getLBytes(sizeof(uint32_t) * n));
  for (uint64_t i = 0; i < n; ++i) {
    const aiVector3D& p = m->mVertices[i];
    // At least half the slots stay free (5 vertices get 16), so the probing ends even for a NaN
    // position, which equals nothing.
    uint64_t s = hashFloats(&p.x, 3) & (slots - 1);
    while (table[s] != 0 && !samePlace(m->mVertices[table[s] - 1], p)) s = (s + 1) & (slots - 1);
    if (table[s] == 0) table[s] = static_cast<uint32_t>(i + 1);
    first[i] = table[s] - 1;
    // The first vertex's own sum is already in place; adding it again would double it.
    if (first[i] != i)
      for (int k = 0; k < 3; ++k) sum[3 * first[i] + static_cast<uint64_t>(k)] += sum[3 * i + static_cast<uint64_t>(k)];
  }
  m->mNormals = new aiVector3D[n];
  for (uint64_t i = 0; i < n; ++i) {
    const double* s = sum + 3 * static_cast<uint64_t>(first[i]);
    const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    // Where the faces cancel out or the sum overflows, the normal stays the zero vector the
    // constructor made.
    if (len > 0.0 && std::isfinite(len))
      m->mNormals[i] = aiVector3D(static_cast<float>(s[0] / len), static_cast<float>(s[1] / len), static_cast<float>(s[2] / len));
  }
  freeBytes(first);
  freeBytes(table);
  freeBytes(sum);
}

}  // namespace

void makeSmoothNormals(aiScene* scene) {
  if (!scene->mMeshes) return;
  for (unsigned i = 0; i < scene->mNumMeshes; ++i)
    if (scene->mMeshes[i]) smoothMesh(scene->mMeshes[i]);
}
