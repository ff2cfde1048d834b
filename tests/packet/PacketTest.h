// What the packet library tests share: a clean settings state, a temporary directory,
// descriptors closed at the end, captured messages and a check that no accounted memory is left.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "packet/packetLib.h"
#include "runtime/harnessHooks.h"
#include "runtime/runtimeLib.h"
#include "tests/support/PacketFixture.h"
#include "tests/support/Subprocess.h"

class PacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("ERROR");
    unsetenv("PACPATH");
    setSettingsFile(dir.file("none.env").c_str());
    resetErrorDestination();
    setMaxBlockSize(4294967258ull);
    copyNoMatchPackets(1);
    startBytes = byteCnt;
  }
  void TearDown() override {
    for (int fd : fds) close(fd);
    copyNoMatchPackets(1);
    unsetenv("PACPATH");
    resetErrorDestination();
    setSettingsFile(nullptr);
    EXPECT_EQ(byteCnt, startBytes) << "accounted memory still held";
  }

  // Descriptors of files in the temporary directory, closed at the end of the test.
  int openIn(const std::string& name) { return keep(open(dir.file(name).c_str(), O_RDONLY)); }
  int openOut(const std::string& name) {
    return keep(open(dir.file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  }
  int keep(int fd) {
    EXPECT_GE(fd, 0);
    fds.push_back(fd);
    return fd;
  }
  std::string file(const std::string& name) { return readFile(dir.file(name)); }

  TempDir dir;
  int32_t startBytes = 0;
  std::vector<int> fds;
};

// What f prints through Error.
template <class F> std::string errOf(F&& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// The start of the stream dump that follows premature-end messages.
inline bool hasDump(const std::string& err) { return err.find("\tbufSize:\t") != std::string::npos; }
