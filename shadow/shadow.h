// The shadow generator's driver: the whole run of umbragen over an input scene, an output and a
// match text, for the program and for whatever else runs it (the fuzz target, the benchmarks).
#pragma once

#include "scene/Camera.h"

// The three walks over the input file in and the cap files, writing out, with the match text
// (or null) limiting the input walk; the run settings (shdRun.h) come from the options, and the
// override camera's given fields replace those of every camera. Ends the run through ourExit on
// every failure; returns after a run that succeeded, with everything freed and the cap files and
// their directory removed.
void runUmbragen(const char* in, const char* out, const char* match, Camera* override);
