// Reading a model through the model library: every format it knows, with the post-processing
// mesh2pac relies on, and the guards that keep a damaged or hostile file from hurting the run.
#pragma once

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

// Reads the model file name ("-": standard input, the format told by its content) into imp.
// The library gets:
//  - only regular files: the model and every file it names (materials, buffers, textures) are
//    opened without waiting, and a FIFO, device or directory is a file that is not there;
//  - a memory budget, MESHMEM_KORV MiB (default 2048), that its allocations cannot pass: a file
//    whose counts claim more than it holds fails instead of taking the machine's memory;
//  - neither standard output (which may carry the scene) nor standard error: what it prints
//    itself is shown afterwards as messages (LibraryCall.h);
//  - a crash inside it (a stack run out on a node graph nested too deep, say) ends the run with
//    "mesh2pac: the model library crashed reading the model '<name>'\n" and exit 10;
//  - a reading that goes round in a circle on a damaged file is stopped: a file read over and
//    over is refused as unreadable, and a reading that takes more than MESHTIME_KORV seconds of
//    processor time (default 600) ends the run with "mesh2pac: the model library was still
//    reading the model '<name>' after <n> s (MESHTIME_KORV)\n" and exit 10.
// Node transforms stay in the node graph; normals stay as the file has them (see normals.h).
// Returns the scene, which the caller owns (delete). A file the library cannot read ends the run with its reason and exit 10:
// "mesh2pac: Cannot read the model '<name>': <reason>\n"; one that passes the budget with
// "mesh2pac: the model '<name>' needs more than <n> MiB to read (MESHMEM_KORV)\n" and exit 1.
aiScene* importModel(Assimp::Importer& imp, const char* name);

// The budget in bytes: MESHMEM_KORV MiB when that is a positive whole number, else 2048 MiB.
size_t importBudget();
// The processor seconds reading may take: MESHTIME_KORV when that is a positive whole number,
// else 600.
unsigned importSeconds();
