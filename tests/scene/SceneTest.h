// What the scene library tests share, beyond the packet tests' clean settings, temporary
// directory, captured messages and memory check: the reader and writer states put back around
// each test, packets read and written through memory streams, and walks over a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "scene/sceneLib.h"
#include "tests/packet/PacketTest.h"
#include "tests/support/SceneBuilder.h"

using namespace scenefix;

// Every reader and writer state back to its start.
inline void resetSceneState() {
  freeSceneState();
  initGetAL(nullptr);
  initGetVL(nullptr);
  initGetFA(nullptr);
  initGetPL(nullptr);
  initPutAL();
  initPutVL();
}

class SceneTest : public PacketTest {
 protected:
  void SetUp() override {
    PacketTest::SetUp();
    resetSceneState();
    startBytes = byteCnt;
  }
  void TearDown() override {
    resetSceneState();
    PacketTest::TearDown();
  }

  // A packet filter walk over the bytes of a file with the table; the walk's result, its
  // messages and the packets written to the output.
  struct Walk {
    int result = -1;
    std::string err;
    std::vector<ReadPacket> out;
  };
  Walk walk(const std::string& bytes, const PacketAction* table, void* arg = nullptr) {
    writeFile(dir.file("in.pac"), bytes);
    Walk w;
    w.err = errOf([&] {
      PacketFilter* pf = newPacketFilter(dir.file("in.pac").c_str(), dir.file("out.pac").c_str(), nullptr);
      ASSERT_NE(pf, nullptr);
      w.result = filterPackets(pf, table, arg);
      freePacketFilter(pf);
    });
    w.out = readPacketFile(dir.file("out.pac"));
    return w;
  }
};

// The scene readers as the shadow generator's input walk has them.
inline const PacketAction SCENE_ACTIONS[] = {{PAC_ATTRLIST, 0xff, getALPac},    {PAC_VERTLIST, 0xff, getVLPac},
                                             {PAC_SIMPLEPOLYS, 0xff, getPLPac}, {PAC_INDEXPOLYS, 0xff, getPLPac},
                                             {PAC_LIGHTLIST, 0xff, getLLPac},   {PAC_CAMERA, 0xff, getCAMPac},
                                             {PAC_HOMARRAY, 0xff, getFAPac},    {0, 0, nullptr}};

// An input stream over the bytes of packet files, its header read: the reader's position.
class PacketIn {
 public:
  explicit PacketIn(const FixturePacket& p) : PacketIn(packetFileBytes({p})) {}
  explicit PacketIn(std::string bytes) : bytes_(std::move(bytes)) {
    s = sOpenStream(bytes_.data(), static_cast<int32_t>(bytes_.size()), STREAM_READ);
    EXPECT_EQ(getPacketHeader(s, &hdr), 0);
  }
  ~PacketIn() { closeStream(s); }
  PacketIn(const PacketIn&) = delete;
  PacketIn& operator=(const PacketIn&) = delete;
  // The next header of the same bytes.
  bool next() { return getPacketHeader(s, &hdr) == 0; }

  Stream* s;
  PacketHeader hdr{};

 private:
  std::string bytes_;
};

// An output stream into memory; bytes() is what has been written.
class PacketOut {
 public:
  PacketOut() : s(sOpenStream(nullptr, 1 << 20, STREAM_WRITE)) {}
  ~PacketOut() { closeStream(s); }
  PacketOut(const PacketOut&) = delete;
  PacketOut& operator=(const PacketOut&) = delete;
  std::string bytes() const {
    return std::string(reinterpret_cast<const char*>(s->bufBase), static_cast<size_t>(s->bufPtr - s->bufBase));
  }
  std::vector<ReadPacket> packets() const {
    std::vector<ReadPacket> p;
    EXPECT_TRUE(parsePacketBytes(bytes(), &p));
    return p;
  }

  Stream* s;
};

// Holds a record by the holder rule for the length of a test.
template <class T>
ObjHolder<T> hold(T* obj) {
  return ObjHolder<T>(obj);
}
