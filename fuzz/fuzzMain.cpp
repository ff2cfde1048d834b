// The libFuzzer entry points of one target, named by FUZZ_TARGET_NAME at compile time.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness/Targets.h"

namespace {

const fuzzh::Target* target = nullptr;

// The target works in its private directory, so the file names of the command line (corpus
// directories, inputs, dictionaries, where findings go) are made absolute first; findings go
// to the starting directory unless told otherwise.
void absoluteArgs(int* argc, char*** argv) {
  static std::vector<std::string> args;
  static std::vector<char*> ptrs;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return;
  auto absolute = [&](const std::string& p) { return p.empty() || p[0] == '/' ? p : std::string(cwd) + "/" + p; };
  static const char* const PATH_FLAGS[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                           "-merge_control_file=", "-features_dir=", "-seed_inputs="};
  bool prefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    if (i > 0 && a[0] != '-') {
      a = absolute(a);
    } else {
      for (const char* f : PATH_FLAGS) {
        size_t n = strlen(f);
        if (a.compare(0, n, f) == 0) {
          a = f + absolute(a.substr(n));
          if (!strcmp(f, "-artifact_prefix=") || !strcmp(f, "-exact_artifact_path=")) prefix = true;
        }
      }
    }
    args.push_back(a);
  }
  if (!prefix) args.push_back(std::string("-artifact_prefix=") + cwd + "/");
  for (std::string& a : args) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = ptrs.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  target = fuzzh::findTarget(FUZZ_TARGET_NAME);
  if (!target) {
    fprintf(stderr, "no fuzz target %s\n", FUZZ_TARGET_NAME);
    abort();
  }
  absoluteArgs(argc, argv);
  fuzzh::setUp(target->kind);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzh::runInput(target->body, target->cleanup, data, size);
  return 0;
}
