// What the end-to-end tests of umbragen share: scenes written with the scene builder, runs in
// a fresh directory that must end without a private cap directory left behind, and the output
// read back by the fixture's own decoder as packets and as polygon groups.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/PacketFixture.h"
#include "tests/support/SceneBuilder.h"
#include "tests/support/ToolTest.h"

namespace umbratest {

using namespace scenefix;

inline const char* const USAGE =
    "Usage:   umbragen [options] inPacFile outPacFile [match]\n"
    "options: [-I lightNum] [-s worldSize] [-N near] [-S] [-l] [-v value]\n";

// A shader descriptor's fields, decoded from its bytes.
struct ShaderRead {
  int type = 0, flags = 0, length = 0, link = 0, shader = 0, shaderFlags = 0;
  Rgba color{};
  float ka = 0, kd = 0, ks = 0;
  int sp = 0;
};
ShaderRead readShader(const std::string& bytes);

// The shadow shader the generator makes: the shadow defaults with a colour, shader flags and
// light number, as a singly allocated descriptor (flags 1) or a copy in a list's block (0).
std::string shadowDesc(Rgba color, int shaderFlags, int sp, int flags);
inline const Rgba GREY{128, 128, 128, 255};

// An attribute list, vertex list and polygon list in a row, as putPLPac writes them.
struct Group {
  int value = 0;
  bool indexed = false;
  std::vector<std::string> descs;
  VertsRead verts;
  PolysRead polys;
};
// The group whose attribute list packet is packets[at]; a test failure when the three are not
// there.
Group groupAt(const std::vector<ReadPacket>& packets, size_t at);

// The scene's polygon and light lists (shadow lists, of flags 0x0100, left out), each with the
// attribute and vertex list payloads that a reader binds it to: the last ones before it.
struct BoundList {
  int major = 0;
  std::string payload, attrs, verts;
  bool operator==(const BoundList& o) const {
    return major == o.major && payload == o.payload && attrs == o.attrs && verts == o.verts;
  }
};
void PrintTo(const BoundList& l, std::ostream* os);
std::vector<BoundList> sceneLists(const std::vector<ReadPacket>& packets);
// The shadow lists among the packets.
int shadowLists(const std::vector<ReadPacket>& packets);

// The majors of the packets, "7 9 10 11".
std::string majors(const std::vector<ReadPacket>& packets);

// The five values (x, y, 0, 0, z) of each shadow vertex, as points.
std::vector<Vec3> shadowPoints(const VertsRead& v);
// Corners of a closed polygon: the corners and the first again.
std::vector<Vec3> closed(std::vector<Vec3> corners);

// Scenes.
// A light list of lights given as (flags, position or direction).
struct LightSpec {
  int flags;  // 0 directional, 1 positional
  Vec3 v;
};
void addLights(SceneBuilder& b, const std::vector<LightSpec>& lights, int value = 0);
// Vertex values of closed polygons, every vertex with the given normal.
void addPolygon(std::vector<double>& values, const std::vector<Vec3>& corners, Vec3 normal);
// The four corners of a square of side s at height z, from (x, y), counterclockwise seen from +z.
std::vector<Vec3> square(float x, float y, float z, float s);

class Umbragen : public ToolTest {
 protected:
  // Runs umbragen in the test's directory; a run must leave no private cap directory behind.
  RunResult umbragen(const std::vector<std::string>& args, const Env& env = {}, const std::string& input = "");
  std::vector<ReadPacket> packetsOf(const std::string& name = "out.pac") const { return readPacketFile(file(name)); }
  void write(const SceneBuilder& b, const std::string& name = "in.pac") const { b.write(file(name)); }
  // Entries of the directory whose name begins with "umbragen.".
  std::vector<std::string> capDirs() const;
};

}  // namespace umbratest
