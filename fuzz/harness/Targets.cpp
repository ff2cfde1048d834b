// The table of the fuzz targets.
#include "fuzz/harness/Targets.h"

#include <string>

namespace fuzzh {

namespace {

// Looks up a fuzz target by name, giving the body to run and the cleanup for a run cut short by
// exit (null if none), and lays out packet files for bodies such as fuzzRender.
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
    {"render", PROGRAM_32BIT, fuzzRender, cleanRender},
};

}  // namespace

int putPacketFiles(const uint8_t* data, size_t size, const char* file, const char* include) {
  if (size < 1) return -1;
  auto parts = splitInput(data + 1, size - 1, FILE_SEP, 2);
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string bytes(parts[i]);
    confineIncludes(bytes);
    // Without a second part no include is written, so fuzzRender drops the previous input's files
    // first.
    putFile(i == 0 ? file : include, bytes);
  }
  // 0 to 255, so never mistaken for -1.
  return data[0];
}

// The result points into the static table; callers must not free it.
const Target* findTarget(std::string_view name) {
  for (const Target& t : TARGETS)
    if (name == t.name) return &t;
  return nullptr;
}

}  // namespace fuzzh
