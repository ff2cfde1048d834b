// The model as the model library gives it, seen as mesh instances: each mesh that a node of the
// node graph names, with the node's transform composed down from the root. A mesh that several
// nodes name is an instance for each; one that no node names is not part of the scene.
#pragma once

#include <assimp/scene.h>

#include <cstdint>

#include "runtime/AccVector.h"
#include "tools/mesh2pac/Affine.h"

struct Instance {
  const aiMesh* mesh;
  Affine world;  // the mesh's coordinates to the model's
};

// The node's transform to the model's coordinates (the product of its own and its ancestors').
Affine nodeToModel(const aiNode* node);

// Every instance, in the order of a walk of the node graph from the root (a node before its
// children, a node's meshes in its order). Returns the largest vertex count of their meshes.
uint32_t collectInstances(const aiScene* scene, AccVector<Instance>& out);

// Calls f(corners, n) for every face of the instance's mesh that has 3 or more corners, all of
// them indices of the mesh's vertices; corners are the face's indices. Faces of fewer corners
// (points and lines) are counted in *others.
template <class F>
void forEachFace(const Instance& in, F f, int64_t* others) {
  const aiMesh* m = in.mesh;
  if (!m->mFaces || !m->mVertices) return;
  for (unsigned k = 0; k < m->mNumFaces; ++k) {
    const aiFace& face = m->mFaces[k];
    if (face.mNumIndices < 3 || !face.mIndices) {
      ++*others;
      continue;
    }
    bool inRange = true;
    for (unsigned c = 0; c < face.mNumIndices && inRange; ++c) inRange = face.mIndices[c] < m->mNumVertices;
    if (inRange) f(face.mIndices, face.mNumIndices);
  }
}

inline Vec3d toVec(const aiVector3D& v) { return {v.x, v.y, v.z}; }

// Marks of the vertices of one mesh at a time, for visiting each vertex that faces use once.
struct VertexMarks {
  uint32_t* mark;  // per vertex: stamp when marked
  uint32_t room;   // vertices
  uint32_t stamp;
};
void initMarks(VertexMarks& m, uint32_t maxVerts);
void freeMarks(VertexMarks& m);

// Calls f(i) once for each vertex i of the instance's mesh that a face of 3 or more corners
// uses (in the order of the vertices), after counting the points and lines in *others.
template <class F>
void forEachFaceVertex(const Instance& in, VertexMarks& m, F f, int64_t* others) {
  if (++m.stamp == 0) {
    for (uint32_t i = 0; i < m.room; ++i) m.mark[i] = 0;
    m.stamp = 1;
  }
  forEachFace(
      in,
      [&](const unsigned* corners, unsigned n) {
        for (unsigned c = 0; c < n; ++c) m.mark[corners[c]] = m.stamp;
      },
      others);
  const unsigned nv = in.mesh->mNumVertices;
  for (unsigned i = 0; i < nv && i < m.room; ++i)
    if (m.mark[i] == m.stamp) f(i);
}
