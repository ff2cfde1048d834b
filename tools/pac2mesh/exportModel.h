// Writing gathered meshes as a model file through the model library's exporters.
#pragma once

#include "tools/pac2mesh/SceneMeshes.h"

// The model formats written: each is one file, told by the output name's ending or by -f.
struct ModelFormat {
  const char* ending;    // of the output's name
  const char* name;      // for -f
  const char* exporter;  // the library's exporter
  bool triangles;        // the format holds only triangles: polygons are cut into them
};

inline constexpr ModelFormat MODEL_FORMATS[] = {
    {".obj", "obj", "objnomtl", false},  // the geometry alone: materials would need a file of their own
    {".ply", "ply", "plyb", false},      // binary: every float as it is
    {".stl", "stl", "stlb", true},       // binary
    {".glb", "glb", "glb2", false},      // binary glTF 2, materials in the same file
};

// The format of a name ending (letter case ignored) or of a -f name; null when none.
const ModelFormat* formatOfName(const char* fileName);
const ModelFormat* formatCalled(const char* name);

// Writes the meshes as a model of the format into the output outName ("-": standard output),
// each mesh with a material of its colour (shadow polygons yellow where they face the viewer,
// magenta where they face away, as pac2pic -V draws them) and named after it. A failure of the
// exporter ends the run with its reason (exit 14).
void exportMeshes(const SceneMeshes& meshes, const ModelFormat& format, const char* outName);
