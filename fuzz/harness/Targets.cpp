// The table of the fuzz targets.
#include "fuzz/harness/Targets.h"

#include <string>

namespace fuzzh {

namespace {

const Target TARGETS[] = {
    {"native", SIDE_IMAGE, fuzzNativeImage, nullptr},
    {"pix", SIDE_IMAGE, fuzzPixImage, nullptr},
    {"png", SIDE_IMAGE, fuzzPngImport, nullptr},
    {"argfile", SIDE_IMAGE, fuzzArgFiles, cleanArgFiles},
    {"settings", SIDE_IMAGE, fuzzSettings, nullptr},
    {"disppar", SIDE_IMAGE, fuzzDispParams, nullptr},
    {"packet", SIDE_SHADOW, fuzzPacketWalk, nullptr},
    {"scene", SIDE_SHADOW, fuzzSceneWalk, cleanScene},
    {"umbragen", SIDE_SHADOW, fuzzUmbragen, cleanUmbragen},
    {"render", SIDE_SHADOW, fuzzRender, cleanRender},
};

}  // namespace

int putPacketFiles(const uint8_t* data, size_t size, const char* file, const char* include) {
  if (size < 1) return -1;
  auto parts = splitInput(data + 1, size - 1, FILE_SEP, 2);
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string bytes(parts[i]);
    confineIncludes(bytes);
    putFile(i == 0 ? file : include, bytes);
  }
  return data[0];
}

const Target* findTarget(std::string_view name) {
  for (const Target& t : TARGETS)
    if (name == t.name) return &t;
  return nullptr;
}

}  // namespace fuzzh
