// What the end-to-end tests of the programs share: a fresh directory to run in, the programs
// started there with a given environment, and native image files written and read in it by name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/ImageFixture.h"
#include "tests/support/Subprocess.h"

// The whole environment of a run (PATH is added when it is not given).
using Env = std::vector<std::pair<std::string, std::string>>;

// Runs the built program (by name, "scalepic") in dir, with env and the given standard input.
RunResult runIn(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                const Env& env = {}, const std::string& input = "");

class ToolTest : public ::testing::Test {
 protected:
  RunResult run(const std::string& program, const std::vector<std::string>& args, const Env& env = {},
                const std::string& input = "") const {
    return runIn(dir, program, args, env, input);
  }
  std::string file(const std::string& name) const { return dir.file(name); }
  void writeImage(const std::string& name, const NativeDesc& desc) const {
    writeNativeImage(dir.file(name), desc);
  }
  NativeFile readImage(const std::string& name) const { return readNativeImage(readFile(dir.file(name))); }

  TempDir dir;
};
