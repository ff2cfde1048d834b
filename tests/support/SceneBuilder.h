// Scene packet files from a compact description, and their payloads decoded back: for the
// tests of the scene library and of everything that reads or writes scenes. The bytes are made
// here by the fixture's own encoder (PayloadBytes), independently of the library, so that a
// fault in one shows against the other.
//
//   SceneBuilder b;
//   b.attrs({Shader{.shader = 3, .color = {200, 10, 10, 255}}, Empty{}})
//    .verts({.values = {0, 0, 0, 0, 0, 1,  1, 0, 0, 0, 0, 1,  0, 1, 0, 0, 0, 1,  0, 0, 0, 0, 0, 1}})
//    .simple({.polys = {{0, 0, 4, 0}}});
//   b.write(dir.file("scene.pac"));
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/PacketFixture.h"

namespace scenefix {

using Rgba = std::array<uint8_t, 4>;
using Vec3 = std::array<float, 3>;

// Descriptors; link -1 and flags 0 unless given.
struct Shader {
  int shader = 1;
  int shaderFlags = 0;
  Rgba color{255, 255, 255, 255};
  float ka = 0, kd = 0, ks = 0;
  int sp = 0;
  int link = -1;
  int flags = 0;
};
struct Table {
  int kind = 2;
  int tableFlags = 0;
  Vec3 scale{1, 1, 1};
  Vec3 offset{0, 0, 0};
  std::string name{};
  int link = -1;
  int flags = 0;
};
struct LightAttr {
  Rgba color{255, 255, 255, 0};
  float intensity = 1;
  int link = -1;
  int flags = 0;
};
struct Empty {};  // an empty entry: the 10-byte null descriptor
struct RawDesc {  // any bytes (damaged descriptors)
  std::string bytes{};
};
using Desc = std::variant<Shader, Table, LightAttr, Empty, RawDesc>;

std::string descBytes(const Desc& d);

// Vertex values in one of the forms (1 fixed, 2 float, 3 16-bit), vertex-major; numVerts is
// values / numVars unless given.
struct Verts {
  int form = 2;
  int numVars = 6;
  std::vector<double> values{};
  int flags = 0;
  Vec3 aux{0, 0, 0};
  int numVerts = -1;  // -1: from the values
  int varSize = 0;    // 0: the form's
};
// The six values of a shadow generator vertex: x, y, nx, ny, z, nz.
std::vector<double> vertex6(Vec3 pos, Vec3 normal);

struct Poly {
  int polyNum = 0;
  int attrIdx = 0;
  int numVerts = 0;
  int firstVert = 0;
};
struct Polys {
  std::vector<Poly> polys{};
  std::vector<int> vertNums{};  // indexed lists only
  int flags = 0;
  int auxCount = 0;
  int32_t auxValue = 0;
  int numPolys = -1;     // -1: from polys
  int numVertNums = -1;  // -1: from vertNums
};

struct Light {
  int flags = 0;  // 0 directional, 1 or 2 positional
  int attrIdx = 0;
  int vertIdx = 0;
  int spareA = 0, spareB = 1, spareC = 1;
};
struct Lights {
  std::vector<Light> lights{};
  int type = 0;
  int flags = 0;
  int numLights = -1;  // -1: from lights
};

struct Cam {
  int type = 2;
  int flags = 1;
  Vec3 eye{0, 0, -16384};
  Vec3 lookAt{0, 0, 1};
  Vec3 up{0, 1, 0};
  float projValue = 2, valueA = 16384, near = 384, valueB = 48384;
  std::string rest{};  // up to 100 bytes, zeros after
  std::string head{};  // up to 8 bytes of object slots, zeros after
};

// Facet entries: an attribute index, a kind, then carried bytes (padded with zeros to entrySize).
struct Facets {
  int entrySize = 8;
  std::vector<std::string> entries{};
  int type = 1;
  int flags = 0;
};
std::string facetEntry(int attrIdx, int kind, const std::string& rest = "");

// Payloads.
std::string attrListPayload(const std::vector<Desc>& descs, int type = 0, int flags = 0);
std::string vertListPayload(const Verts& v);
std::string simplePolysPayload(const Polys& p);
std::string indexPolysPayload(const Polys& p);
std::string lightListPayload(const Lights& l);
std::string cameraPayload(const Cam& c);
std::string bumpPayload(const std::array<uint8_t, 4>& data);
std::string homArrayPayload(const Facets& f);

// A scene file being described, packet by packet.
class SceneBuilder {
 public:
  SceneBuilder& attrs(const std::vector<Desc>& descs, int value = 0);
  SceneBuilder& verts(const Verts& v, int value = 0);
  SceneBuilder& simple(const Polys& p, int value = 0);
  SceneBuilder& indexed(const Polys& p, int value = 0);
  SceneBuilder& lights(const Lights& l, int minor = 0, int value = 0);
  SceneBuilder& camera(const Cam& c, int minor = 0, int value = 0);
  SceneBuilder& bump(const std::array<uint8_t, 4>& data, int minor = 0, int value = 0);
  SceneBuilder& facets(const Facets& f, int value = 0);
  SceneBuilder& include(const std::string& name);
  SceneBuilder& raw(const FixturePacket& p);

  std::vector<FixturePacket>& packets() { return packets_; }
  const std::vector<FixturePacket>& packets() const { return packets_; }
  FixturePacket& last() { return packets_.back(); }
  std::string bytes() const { return packetFileBytes(packets_); }
  void write(const std::string& path) const { writePacketFile(path, packets_); }

 private:
  std::vector<FixturePacket> packets_;
};

// Payloads read back, by the fixture's own decoder; for checking what a program wrote.
struct VertsRead {
  int type = 0, flags = 0, numVerts = 0, numVars = 0, varSize = 0;
  Vec3 aux{};
  std::vector<double> values{};  // each value in its form (fixed values divided by 65536)
};
VertsRead readVerts(const std::string& payload);
struct PolysRead {
  int type = 0, flags = 0, auxCount = 0;
  int32_t auxValue = 0;
  std::vector<Poly> polys{};
  std::vector<int> vertNums;
};
PolysRead readPolys(const std::string& payload, bool indexed);
// The descriptors of an attribute list payload, each as its bytes.
std::vector<std::string> readDescs(const std::string& payload);
struct LightsRead {
  int type = 0, flags = 0;
  std::vector<Light> lights;
};
LightsRead readLights(const std::string& payload);

}  // namespace scenefix
