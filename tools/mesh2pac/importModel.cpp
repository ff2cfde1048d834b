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
#include <stdexcept>
#include <vector>

#include "modelio/LibraryCall.h"
#include "runtime/Error.h"
#include "runtime/fullIO.h"
#include "runtime/ourGetEnv.h"
#include "runtime/regularFile.h"
#include "tools/mesh2pac/importBudget.h"

namespace {

constexpr size_t DEFAULT_BUDGET_MIB = 2048;
constexpr long long DEFAULT_SECONDS = 600;

// The library's own stream over a file this program has opened and checked, which ends a
// reading that goes round in a circle: some of the library's readers, on a damaged file, seek
// back and read the same bytes without end. A stream read many times over, or read in far more
// calls than it has bytes, throws; the library reports that as the reason the file cannot be
// read.
class CheckedStream : public Assimp::DefaultIOStream {
 public:
  CheckedStream(FILE* f, const char* name, uint64_t size)
      : DefaultIOStream(f, name),
        byteRoom_(READS_OVER * size + READ_SLACK),
        callRoom_(CALLS_PER_BYTE * size + CALL_SLACK) {}

  size_t Read(void* buffer, size_t size, size_t count) override {
    const size_t n = DefaultIOStream::Read(buffer, size, count);
    spend(static_cast<uint64_t>(n) * size);
    return n;
  }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    spend(0);
    return DefaultIOStream::Seek(offset, origin);
  }

 private:
  static constexpr uint64_t READS_OVER = 16, READ_SLACK = 16u << 20, CALLS_PER_BYTE = 4, CALL_SLACK = 1u << 20;

  void spend(uint64_t bytes) {
    bytes_ += bytes;
    if (bytes_ > byteRoom_ || ++calls_ > callRoom_)
      throw std::runtime_error("the model library reads the file over and over without end (a damaged file)");
  }

  uint64_t bytes_ = 0, calls_ = 0;
  const uint64_t byteRoom_, callRoom_;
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
    struct stat st;
    FILE* f = notRegular(fd) || fstat(fd, &st) != 0 ? nullptr : fdopen(fd, "rb");
    if (!f) {
      close(fd);
      return nullptr;
    }
    return new CheckedStream(f, name, static_cast<uint64_t>(st.st_size));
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

// A setting that is a positive whole number, at most most; else def.
long long positiveSetting(const char* name, long long def, long long most) {
  const char* v = ourGetEnv(name);
  if (v) {
    char* end;
    const long long n = strtoll(v, &end, 10);
    if (end != v && *end == 0 && n > 0) return n < most ? n : most;
  }
  return def;
}

}  // namespace

size_t importBudget() { return static_cast<size_t>(positiveSetting("MESHMEM_KORV", DEFAULT_BUDGET_MIB, 1ll << 30)) << 20; }

unsigned importSeconds() { return static_cast<unsigned>(positiveSetting("MESHTIME_KORV", DEFAULT_SECONDS, 1ll << 30)); }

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
  char crash[PATH_MAX + 64], late[PATH_MAX + 128];
  snprintf(crash, sizeof crash, "mesh2pac: the model library crashed reading the model '%s'\n", name);
  const unsigned seconds = importSeconds();
  snprintf(late, sizeof late, "mesh2pac: the model library was still reading the model '%s' after %u s (MESHTIME_KORV)\n",
           name, seconds);
  const aiScene* scene;
  {
    LibraryCall call(crash, EXIT_OPEN_IN, seconds, late);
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
