// The two parts of mesh2pac's work before it writes: the model library's import (with the
// same steps and guards, importModel) and the smooth normals mesh2pac makes for meshes without
// them (makeSmoothNormals), each timed by the process's CPU clock, best of runs.
//   meshtime runs model
// prints "import <s> normals <s> faces <n>", the faces those of every mesh instance, as
// mesh2pac writes them.
#include <assimp/Importer.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "runtime/Program.h"
#include "runtime/pgmName.h"
#include "tools/mesh2pac/Model.h"
#include "tools/mesh2pac/importModel.h"
#include "tools/mesh2pac/normals.h"

namespace {

double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "Usage: meshtime runs model\n");
    return 2;
  }
  setPgmName("meshtime");
  setProgram(PROGRAM_32BIT, nullptr);
  const int runs = atoi(argv[1]);
  double bestImport = 1e30, bestNormals = 1e30;
  long faces = 0;
  for (int r = 0; r < runs; ++r) {
    Assimp::Importer imp;
    const double t0 = cpuSeconds();
    aiScene* s = importModel(imp, argv[2]);
    const double t1 = cpuSeconds();
    makeSmoothNormals(s);
    const double t2 = cpuSeconds();
    if (t1 - t0 < bestImport) bestImport = t1 - t0;
    if (t2 - t1 < bestNormals) bestNormals = t2 - t1;
    AccVector<Instance> instances;
    collectInstances(s, instances);
    faces = 0;
    for (int32_t i = 0; i < instances.count; ++i) faces += instances.items[i].mesh->mNumFaces;
    instances.release();
    delete s;
  }
  printf("import %.4f normals %.4f faces %ld\n", bestImport, bestNormals, faces);
  return 0;
}
