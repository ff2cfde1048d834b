// Model files from gathered meshes.
#include "tools/pac2mesh/exportModel.h"

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "modelio/LibraryCall.h"
#include "runtime/Error.h"
#include "runtime/fullIO.h"
#include "runtime/open.h"
#include "runtime/ourOpen.h"

namespace {

// Turns gathered meshes into a scene of the model library, has the library export it into memory,
// and writes the result to the output. A mesh's key gives both its name and its material, and
// mesh, material and root entry share one index. The scene owns the arrays built for it, so
// deleting it frees them, while the exported bytes belong to the exporter and must be written
// before it goes out of scope. The two lookups pick the format that exportMeshes is given.
void meshName(const MeshKey& k, char* buf, size_t room) {
  if (k.shadow)
    snprintf(buf, room, "shadow of light %d, %s", k.light, k.facing > 0 ? "facing the viewer" : "facing away");
  else
    snprintf(buf, room, "surface %d %d %d %d", k.color[0], k.color[1], k.color[2], k.color[3]);
}

aiMaterial* materialOf(const MeshKey& k, const char* name) {
  aiMaterial* m = new aiMaterial;
  const aiString n(name);
  m->AddProperty(&n, AI_MATKEY_NAME);
  aiColor3D c;
  float opacity = 1.0f;
  if (k.shadow) {
    c = k.facing > 0 ? aiColor3D(1, 1, 0) : aiColor3D(1, 0, 1);
  } else {
    // Bytes become fractions of 1: an alpha of 128 gives an opacity of about 0.502.
    c = aiColor3D(k.color[0] / 255.0f, k.color[1] / 255.0f, k.color[2] / 255.0f);
    opacity = k.color[3] / 255.0f;
  }
  m->AddProperty(&c, 1, AI_MATKEY_COLOR_DIFFUSE);
  m->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
  return m;
}

aiMesh* meshOf(const SceneMesh& s, unsigned material, const char* name) {
  aiMesh* m = new aiMesh;
  m->mName = aiString(name);
  m->mMaterialIndex = material;
  m->mNumVertices = static_cast<unsigned>(s.pos.count / 3);
  m->mVertices = new aiVector3D[m->mNumVertices];
  for (unsigned i = 0; i < m->mNumVertices; ++i)
    m->mVertices[i] = aiVector3D(s.pos.items[3 * i], s.pos.items[3 * i + 1], s.pos.items[3 * i + 2]);
  // A mesh fed from lists with and without normals has too few of them to match its vertices, so
  // it goes out with none.
  if (s.normals && s.normal.count == s.pos.count) {
    m->mNormals = new aiVector3D[m->mNumVertices];
    for (unsigned i = 0; i < m->mNumVertices; ++i)
      m->mNormals[i] = aiVector3D(s.normal.items[3 * i], s.normal.items[3 * i + 1], s.normal.items[3 * i + 2]);
  }
  // Needs at least one face in the mesh: starts holds one entry more than there are faces, and an
  // empty one would give -1 here.
  m->mNumFaces = static_cast<unsigned>(s.starts.count - 1);
  m->mFaces = new aiFace[m->mNumFaces];
  for (unsigned f = 0; f < m->mNumFaces; ++f) {
    const uint32_t first = s.starts.items[f], n = s.starts.items[f + 1] - first;
    aiFace& face = m->mFaces[f];
    face.mNumIndices = n;
    // Allocated with new[], since the library's face frees its indices with delete[].
    face.mIndices = new unsigned[n];
    memcpy(face.mIndices, s.corners.items + first, sizeof(unsigned) * n);
    // The kinds add up: a mesh of triangles and squares carries both flags.
    m->mPrimitiveTypes |= n == 3 ? aiPrimitiveType_TRIANGLE : aiPrimitiveType_POLYGON;
  }
  return m;
}

// A scene of the library: one mesh and material for each gathered mesh, all under the root.
aiScene* sceneOf(const SceneMeshes& meshes) {
  aiScene* s = new aiScene;
  const unsigned n = static_cast<unsigned>(meshes.meshes.count);
  s->mRootNode = new aiNode("scene");
  s->mRootNode->mNumMeshes = n;
  s->mRootNode->mMeshes = new unsigned[n];
  s->mNumMeshes = s->mNumMaterials = n;
  s->mMeshes = new aiMesh*[n];
  s->mMaterials = new aiMaterial*[n];
  for (unsigned i = 0; i < n; ++i) {
    const SceneMesh& m = *meshes.meshes.items[i];
    char name[96];
    meshName(m.key, name, sizeof name);
    s->mMaterials[i] = materialOf(m.key, name);
    s->mMeshes[i] = meshOf(m, i, name);
    s->mRootNode->mMeshes[i] = i;
  }
  return s;
}

// Reports errno, so it must be called straight after the call that failed.
void failWrite(const char* outName) {
  Error("pac2mesh: Error writing the output file '%s': %s\n", outName, strerror(errno));
  ourExit(EXIT_WRITE);
}

}  // namespace

const ModelFormat* formatOfName(const char* fileName) {
  const size_t len = strlen(fileName);
  for (const ModelFormat& f : MODEL_FORMATS) {
    const size_t e = strlen(f.ending);
    // Something must stand before the ending: "a.obj" is compared from its second character, while
    // ".obj" alone is no match.
    if (len > e && strcasecmp(fileName + len - e, f.ending) == 0) return &f;
  }
  return nullptr;
}

const ModelFormat* formatCalled(const char* name) {
  for (const ModelFormat& f : MODEL_FORMATS)
    if (strcasecmp(name, f.name) == 0) return &f;
  return nullptr;
}

void exportMeshes(const SceneMeshes& meshes, const ModelFormat& format, const char* outName) {
  aiScene* scene = sceneOf(meshes);
  Assimp::Exporter exporter;
  const aiExportDataBlob* blob;
  {
    // The block keeps the guard to the exporter's call alone; it ends before the scene is deleted
    // and the file is written.
    LibraryCall call("pac2mesh: the model library crashed writing the model\n", EXIT_WRITE);
    blob = exporter.ExportToBlob(scene, format.exporter, format.triangles ? aiProcess_Triangulate : 0u);
  }
  delete scene;
  // Further blobs in the chain are companion files, for which a single output has no place.
  if (!blob || blob->next) {
    const char* why = exporter.GetErrorString();
    Error("pac2mesh: Cannot write the model: %s\n", blob ? "it takes more than one file" : why && *why ? why : "no reason given");
    ourExit(EXIT_WRITE);
  }
  // Opened only once the export has succeeded, so a model that cannot be exported leaves an
  // existing file as it was.
  const int fd = creatFD(outName, O_BINARY | PERM_RW);
  if (fd < 0) ourExit(EXIT_OPEN_OUT);
  if (writeFull(fd, blob->data, blob->size) != static_cast<long>(blob->size)) failWrite(outName);
  // Standard output is left open; for a file, close can still report a write that failed late.
  if (fd != 1 && close(fd) != 0) failWrite(outName);
}
