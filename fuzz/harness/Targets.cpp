// The table of the fuzz targets.
#include "fuzz/harness/Targets.h"

namespace fuzzh {

namespace {

const Target TARGETS[] = {
    {"native", PROGRAM_16BIT, fuzzNativeImage, nullptr},
    {"pix", PROGRAM_16BIT, fuzzPixImage, nullptr},
    {"png", PROGRAM_16BIT, fuzzPngImport, nullptr},
    {"argfile", PROGRAM_16BIT, fuzzArgFiles, cleanArgFiles},
    {"settings", PROGRAM_16BIT, fuzzSettings, nullptr},
    {"disppar", PROGRAM_16BIT, fuzzDispParams, nullptr},
    {"packet", PROGRAM_32BIT, fuzzPacketWalk, nullptr},
    {"scene", PROGRAM_32BIT, fuzzSceneWalk, cleanScene},
    {"umbragen", PROGRAM_32BIT, fuzzUmbragen, cleanUmbragen},
};

}  // namespace

const Target* findTarget(std::string_view name) {
  for (const Target& t : TARGETS)
    if (name == t.name) return &t;
  return nullptr;
}

}  // namespace fuzzh
