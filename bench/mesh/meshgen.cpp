// The benchmark's generated model: a torus of n x m squares, each cut into two triangles, with
// no normals (so that mesh2pac makes them), written as binary PLY through the model library's
// exporter.
//   meshgen n m out.ply
#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Builds a one-mesh scene by hand on the heap, vertices first and then the faces that index them,
// exports it and returns 0, or 2 for bad arguments and 1 for a failed export.
int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "Usage: meshgen n m out.ply\n");
    return 2;
  }
  const unsigned n = static_cast<unsigned>(atoi(argv[1])), m = static_cast<unsigned>(atoi(argv[2]));
  if (n < 3 || m < 3) return 2;
  aiScene* s = new aiScene;
  s->mRootNode = new aiNode("torus");
  s->mRootNode->mNumMeshes = 1;
  s->mRootNode->mMeshes = new unsigned[1]{0};
  s->mNumMaterials = 1;
  s->mMaterials = new aiMaterial*[1]{new aiMaterial};
  s->mNumMeshes = 1;
  aiMesh* mesh = new aiMesh;
  // The scene owns the node, material, mesh and their arrays, so deleting it at the end frees them
  // all.
  s->mMeshes = new aiMesh*[1]{mesh};
  mesh->mNumVertices = n * m;
  mesh->mVertices = new aiVector3D[n * m];
  for (unsigned i = 0; i < n; ++i)
    for (unsigned j = 0; j < m; ++j) {
      // Dividing by n and m leaves out the full turn, so no vertex is doubled at the seams; r runs
      // from 2 to 4.
      const double a = 2 * M_PI * i / n, b = 2 * M_PI * j / m, r = 3 + std::cos(b);
      mesh->mVertices[i * m + j] = aiVector3D(static_cast<float>(r * std::cos(a)), static_cast<float>(std::sin(b)),
                                              static_cast<float>(r * std::sin(a)));
    }
  mesh->mNumFaces = 2 * n * m;
  mesh->mFaces = new aiFace[mesh->mNumFaces];
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  for (unsigned i = 0; i < n; ++i)
    for (unsigned j = 0; j < m; ++j) {
      // The modulo closes both seams: with n = m = 3, the square i = j = 2 gets a = 8, b = 2, c =
      // 0, d = 6.
      const unsigned a = i * m + j, b = ((i + 1) % n) * m + j, c = ((i + 1) % n) * m + (j + 1) % m, d = i * m + (j + 1) % m;
      // Both triangles share the diagonal a-c and wind counterclockwise seen from outside.
      const unsigned tri[2][3] = {{a, d, c}, {a, c, b}};
      for (int k = 0; k < 2; ++k) {
        aiFace& f = mesh->mFaces[2 * (i * m + j) + static_cast<unsigned>(k)];
        f.mNumIndices = 3;
        f.mIndices = new unsigned[3]{tri[k][0], tri[k][1], tri[k][2]};
      }
    }
  Assimp::Exporter ex;
  const int rc = ex.Export(s, "plyb", argv[3]) == AI_SUCCESS ? 0 : 1;
  if (rc) fprintf(stderr, "meshgen: %s\n", ex.GetErrorString());
  delete s;
  return rc;
}
