// Reading a model through the model library, within the guards of importModel.h.
#include "tools/mesh2pac/importModel.h"

#include <assimp/DefaultIOStream.h>
#include <assimp/DefaultIOSystem.h>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "modelio/LibraryCall.h"
#include "runtime/Error.h"
#include "runtime/fullIO.h"
#include "runtime/ourGetEnv.h"
#include "runtime/regularFile.h"
#include "tools/mesh2pac/importBudget.h"

namespace {

constexpr size_t DEFAULT_BUDGET_MIB = 2048;

// The library's own stream over a file this program has opened and checked.
class CheckedStream : public Assimp::DefaultIOStream {
 public:
  CheckedStream(FILE* f, const char* name) : DefaultIOStream(f, name) {}
};

// The library's files, opened only when they are regular files and only for reading: a model
// may name any path for its materials or buffers, and a FIFO there would hold the run up for
// ever, a device feed it without end.
class RegularFiles : public Assimp::DefaultIOSystem {
 public:
  bool Exists(const char* name) const override {
    struct stat st;
    return stat(name, &st) == 0 && S_ISREG(st.st_mode);
  }

  Assimp::IOStream* Open(const char* name, const char* mode) override {
    if (!mode || mode[0] != 'r' || strchr(mode, '+')) return nullptr;
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_REGULAR_CHECK);
    if (fd < 0) return nullptr;
    FILE* f = notRegular(fd) ? nullptr : fdopen(fd, "rb");
    if (!f) {
      close(fd);
      return nullptr;
    }
    return new CheckedStream(f, name);
  }
};

// The model file itself must be a regular file that can be opened: the library's own message
// for anything else ("Unable to open file") would not say why.
void checkModelFile(const char* name) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC | O_REGULAR_CHECK);
  if (fd < 0) {
    Error("mesh2pac: Cannot open the model '%s': %s\n", name, strerror(errno));
    ourExit(EXIT_OPEN_IN);
  }
  const char* kind = notRegular(fd);
  close(fd);
  if (kind) {
    Error("mesh2pac: '%s' is %s, not a regular file\n", name, kind);
    ourExit(EXIT_OPEN_IN);
  }
}

// Standard input, whole: the library reads a model from one block of memory.
std::vector<char> readStdin() {
  std::vector<char> bytes;
  size_t have = 0;
  for (;;) {
    bytes.resize(have + (have < 65536 ? 65536 : have));
    const long n = readFull(0, bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      Error("mesh2pac: Cannot read the model from standard input: %s\n", strerror(errno));
      ourExit(EXIT_READ);
    }
    have += static_cast<size_t>(n);
    if (have < bytes.size()) break;
  }
  bytes.resize(have);
  return bytes;
}

// The data structure checked before any other step, so that the steps and this program see
// only indices in range; normals and other values that are zero or NaN removed, so that they
// are made anew (the library's own smooth normals are wrong on shared vertices: normals.h).
constexpr unsigned IMPORT_STEPS = aiProcess_ValidateDataStructure | aiProcess_FindInvalidData;

}  // namespace

size_t importBudget() {
  const char* v = ourGetEnv("MESHMEM_KORV");
  if (v) {
    char* end;
    const long long mib = strtoll(v, &end, 10);
    if (end != v && *end == 0 && mib > 0) return static_cast<size_t>(mib < (1ll << 30) ? mib : 1ll << 30) << 20;
  }
  return DEFAULT_BUDGET_MIB << 20;
}

aiScene* importModel(Assimp::Importer& imp, const char* name) {
  const bool fromStdin = strcmp(name, "-") == 0;
  if (!fromStdin) checkModelFile(name);
  const size_t budget = importBudget();
  imp.SetIOHandler(new RegularFiles);
  // The meshes the library makes up to show a bare skeleton are not made: a skeleton has no
  // surface.
  imp.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
  setAllocBudget(budget);
  std::vector<char> bytes;
  if (fromStdin) bytes = readStdin();
  char crash[PATH_MAX + 64];
  snprintf(crash, sizeof crash, "mesh2pac: the model library crashed reading the model '%s'\n", name);
  const aiScene* scene;
  {
    LibraryCall call(crash, EXIT_OPEN_IN);
    try {
      scene = fromStdin ? imp.ReadFileFromMemory(bytes.data(), bytes.size(), IMPORT_STEPS) : imp.ReadFile(name, IMPORT_STEPS);
    } catch (const std::bad_alloc&) {
      scene = nullptr;
    }
  }
  if (!scene && allocBudgetPassed()) {
    Error("mesh2pac: the model '%s' needs more than %ld MiB to read (MESHMEM_KORV)\n", name,
          static_cast<long>(budget >> 20));
    ourExit(EXIT_RESOURCE);
  }
  if (!scene) {
    const char* why = imp.GetErrorString();
    Error("mesh2pac: Cannot read the model '%s': %s\n", name, why && *why ? why : "the model library gives no reason");
    ourExit(EXIT_OPEN_IN);
  }
  return imp.GetOrphanedScene();
}
