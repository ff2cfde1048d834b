// pac2mesh: a scene packet file as a model file that any 3D viewer opens: the scene's polygons,
// or with -s only the shadow polygons that umbragen made, so that the shadow volumes can be
// looked at from every side. The format is told by the output's name (.obj, .ply, .stl, .glb)
// or by -f; the model is written through the model library's exporters.
//
// The scene is read a packet group at a time; the model is held whole (the exporters write a
// whole scene).
#include <cstring>

#include "runtime/runtimeLib.h"
#include "tools/pac2mesh/SceneMeshes.h"
#include "tools/pac2mesh/exportModel.h"

namespace {

constexpr ProgramInfo PAC2MESH = {
    .name = "pac2mesh", .kind = PROGRAM_32BIT, .version = VERSION_SCENE,
    .usage = "Usage:   pac2mesh [-s] [-f obj|ply|stl|glb] inPacFile outModelFile\n",
    .required = 2, .files = {FILE_IN, FILE_OUT}};

}  // namespace

int main(int argc, char** argv) {
  startProgram(PAC2MESH, argc, argv);
  bool shadows = false;
  const ModelFormat* format = nullptr;
  while (char letter = nextOption()) {
    switch (letter) {
      case 's':
        shadows = true;
        break;
      case 'f': {
        const char* name = optionValue();
        format = formatCalled(name);
        if (!format) {
          Error("pac2mesh: '%s' is no model format: obj, ply, stl or glb\n", name);
          usage();
        }
        break;
      }
      default:
        unknownOption();
    }
  }
  const char* const* names = beginWork();
  if (!format) format = formatOfName(names[1]);
  if (!format) {
    Error("pac2mesh: the name '%s' ends in no model format (.obj, .ply, .stl, .glb): give one with -f\n", names[1]);
    usage();
  }

  SceneMeshes meshes{};
  gatherScene(names[0], shadows, meshes);
  if (meshes.polygons == 0) {
    Error("pac2mesh: the scene '%s' has no %s polygons\n", names[0], shadows ? "shadow" : "ordinary");
    ourExit(EXIT_GEOMETRY);
  }
  exportMeshes(meshes, *format, names[1]);
  freeSceneMeshes(meshes);
  endProgram(EXIT_OK);
}
