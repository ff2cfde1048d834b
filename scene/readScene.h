// Reading a whole scene packet file through the scene library's readers, for a program that
// takes the scene as it is (pac2pic, pac2mesh): attribute, vertex and light lists, cameras and
// facet arrays become the current ones, each polygon list goes to the program's handler bound
// to them, and every other packet is skipped.
#pragma once

#include "scene/PolyList.h"

enum SceneReadResult {
  SCENE_READ = 0,        // the whole file was read
  SCENE_NOT_OPENED = 1,  // the file cannot be opened (the filter has said why)
  SCENE_DAMAGED = 2,     // the walk stopped on a packet that cannot be read or a handler's failure
  SCENE_UNRESOLVED = 3   // an attribute a polygon or light reaches cannot be found (the lookup has
                         // said which): the walk stopped at its polygon or light list
};

// Walks the file name ("-": standard input) with its includes. onPolys gets each polygon list
// as getPLPac hands it over, and arg, once every polygon's attribute has been found to resolve;
// its non-zero result stops the walk. Every light list's attributes are checked as it is read.
// Every reader state starts empty (the default light list and camera current) and is released
// at the end.
SceneReadResult readSceneFile(const char* name, PolyListHandler onPolys, void* arg);
