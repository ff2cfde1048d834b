// The model's mesh instances.
#include "tools/mesh2pac/Model.h"

#include "runtime/getBytes.h"

namespace {

Affine toAffine(const aiMatrix4x4& t) {
  return {{{t.a1, t.a2, t.a3, t.a4}, {t.b1, t.b2, t.b3, t.b4}, {t.c1, t.c2, t.c3, t.c4}}};
}

// A node on the walk's stack, with its transform to the model's coordinates.
struct Pending {
  const aiNode* node;
  Affine toModel;
};

}  // namespace

void initMarks(VertexMarks& m, uint32_t maxVerts) {
  m.room = maxVerts;
  m.mark = static_cast<uint32_t*>(getLBytes(sizeof(uint32_t) * static_cast<uint64_t>(maxVerts > 0 ? maxVerts : 1)));
  for (uint32_t i = 0; i < maxVerts; ++i) m.mark[i] = 0;
  m.stamp = 0;
}

void freeMarks(VertexMarks& m) {
  freeBytes(m.mark);
  m.mark = nullptr;
}

Affine nodeToModel(const aiNode* node) {
  Affine a = identityAffine();
  for (; node; node = node->mParent) a = compose(toAffine(node->mTransformation), a);
  return a;
}

uint32_t collectInstances(const aiScene* scene, AccVector<Instance>& out) {
  uint32_t maxVerts = 0;
  if (!scene->mRootNode) return 0;
  // A stack rather than recursion: the depth of the graph is the file's to choose. Children go
  // on in reverse, so that they come off in their order.
  AccVector<Pending> stack;
  stack.push({scene->mRootNode, toAffine(scene->mRootNode->mTransformation)}, 64);
  while (stack.count > 0) {
    const Pending p = stack.items[--stack.count];
    const aiNode* n = p.node;
    for (unsigned i = 0; i < n->mNumMeshes; ++i) {
      const unsigned k = n->mMeshes[i];
      if (k >= scene->mNumMeshes || !scene->mMeshes[k]) continue;
      const aiMesh* m = scene->mMeshes[k];
      out.push({m, p.toModel}, 64);
      if (m->mNumVertices > maxVerts) maxVerts = m->mNumVertices;
    }
    for (unsigned i = n->mNumChildren; i-- > 0;) {
      const aiNode* c = n->mChildren[i];
      if (c) stack.push({c, compose(p.toModel, toAffine(c->mTransformation))}, 64);
    }
  }
  stack.release();
  return maxVerts;
}
