// The table of the fuzz targets.
#include "fuzz/harness/Targets.h"

namespace fuzzh {

namespace {

// Ties each target name to its program side, body and cleanup; runInput calls a non-null cleanup
// only after an exit cuts the body short.
const Target TARGETS[] = {
    {"native", SIDE_IMAGE, fuzzNativeImage, nullptr},
    {"pix", SIDE_IMAGE, fuzzPixImage, nullptr},
    {"png", SIDE_IMAGE, fuzzPngImport, nullptr},
    {"argfile", SIDE_IMAGE, fuzzArgFiles, cleanArgFiles},
    {"settings", SIDE_IMAGE, fuzzSettings, nullptr},
    {"disppar", SIDE_IMAGE, fuzzDispParams, nullptr},
    {"packet", SIDE_SHADOW, fuzzPacketWalk, nullptr},
    {"scene", SIDE_SHADOW, fuzzSceneWalk, cleanScene},
};

}  // namespace

// Compares whole names, so "pi" does not find "pix"; the result points into the static table and
// is never freed.
const Target* findTarget(std::string_view name) {
  for (const Target& t : TARGETS)
    if (name == t.name) return &t;
  return nullptr;
}

}  // namespace fuzzh
