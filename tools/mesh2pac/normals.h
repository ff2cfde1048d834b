// Smooth normals for the meshes of a model that come without them.
#pragma once

#include <assimp/scene.h>

// Gives every mesh that has faces and no normals smooth ones: at each vertex the sum of the
// normals of the faces around it, each as long as its face is large (the outline's normal by
// Newell's method), over every vertex of the mesh at the same place, so that a seam of texture
// coordinates makes no crease. The normals are the mesh's, freed with it.
//
// The model library makes its own only for meshes whose faces share no vertex: on a mesh of
// shared vertices each vertex gets the normal of the last face that names it.
void makeSmoothNormals(aiScene* scene);
