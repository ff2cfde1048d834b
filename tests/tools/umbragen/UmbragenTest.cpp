// The shared part of umbragen's end-to-end tests.
#include "tests/tools/umbragen/UmbragenTest.h"

#include <dirent.h>

#include <cstring>

namespace umbratest {

namespace {

// Decodes the packets umbragen writes, builds pieces of its input scenes and runs it. Numbers are
// assembled low byte first from single bytes read with at(), so a read past the end throws. On top
// of them stand the readers of shaders and polygon groups, and the helpers that tell shadow lists
// from the scene's own lists. Lights, closed polygons and squares go the other way, into a scene
// under construction.
uint32_t byteAt(const std::string& s, size_t at) { return static_cast<unsigned char>(s.at(at)); }
// The result is signed: bytes ff ff give -1. A caller that wants plain bits masks it, as
// readShader does for the flags.
int le16(const std::string& s, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(byteAt(s, at) | byteAt(s, at + 1) << 8));
}
int32_t le32(const std::string& s, size_t at) {
  return static_cast<int32_t>(byteAt(s, at) | byteAt(s, at + 1) << 8 | byteAt(s, at + 2) << 16 |
                              byteAt(s, at + 3) << 24);
}
// The bits are copied, not converted: bytes 00 00 80 3f make the word 0x3f800000, which is 1.0.
float f32(const std::string& s, size_t at) {
  uint32_t w = static_cast<uint32_t>(le32(s, at));
  float f;
  memcpy(&f, &w, 4);
  return f;
}

}  // namespace

// The last field takes bytes 28 and 29, hence the minimum of 30. A shorter descriptor records a
// failure and returns a default ShaderRead, and the test goes on.
ShaderRead readShader(const std::string& b) {
  ShaderRead r;
  if (b.size() < 30) {
    ADD_FAILURE() << "a descriptor of " << b.size() << " bytes is no shader";
    return r;
  }
  r.type = le16(b, 0);
  r.flags = le16(b, 2) & 0xffff;
  r.length = le32(b, 4);
  r.link = le16(b, 8);
  r.shader = static_cast<int>(byteAt(b, 10));
  r.shaderFlags = static_cast<int>(byteAt(b, 11));
  for (int i = 0; i < 4; ++i) r.color[static_cast<size_t>(i)] = static_cast<uint8_t>(byteAt(b, 12 + static_cast<size_t>(i)));
  r.ka = f32(b, 16);
  r.kd = f32(b, 20);
  r.ks = f32(b, 24);
  r.sp = le16(b, 28);
  return r;
}

std::string shadowDesc(Rgba color, int shaderFlags, int sp, int flags) {
  return descBytes(Shader{.shader = 6, .shaderFlags = shaderFlags, .color = color, .sp = sp, .flags = flags});
}

// A group is three packets in a row: major 9, 10, then 11 or 12, all with one value. The size is
// tested first, so a group cut off by the end is reported, not read.
Group groupAt(const std::vector<ReadPacket>& p, size_t at) {
  Group g;
  if (at + 3 > p.size() || p[at].major != 9 || p[at + 1].major != 10 || (p[at + 2].major != 11 && p[at + 2].major != 12)) {
    ADD_FAILURE() << "no polygon group at packet " << at << " of\n" << describePackets(p);
    return g;
  }
  g.value = p[at + 2].value;
  EXPECT_EQ(p[at].value, g.value);
  EXPECT_EQ(p[at + 1].value, g.value);
  g.indexed = p[at + 2].major == 12;
  g.descs = readDescs(p[at].payload);
  g.verts = readVerts(p[at + 1].payload);
  g.polys = readPolys(p[at + 2].payload, g.indexed);
  return g;
}

namespace {

// The low 16 flag bits must be exactly 0x0100: 0x0300 does not count, while higher bits are
// ignored.
bool isShadowList(const ReadPacket& p) {
  return (p.major == 11 || p.major == 12) && (readPolys(p.payload, p.major == 12).flags & 0xffff) == 0x0100;
}

}  // namespace

void PrintTo(const BoundList& l, std::ostream* os) {
  *os << "major " << l.major << " of " << l.payload.size() << " bytes, with attributes of " << l.attrs.size()
      << " and vertices of " << l.verts.size();
}

// Each list is bound to the latest major 9 and 10 payloads before it. Shadow lists are left out,
// but their attributes and vertices still replace the current ones, so a scene list that follows
// without its own shows the change.
std::vector<BoundList> sceneLists(const std::vector<ReadPacket>& packets) {
  std::vector<BoundList> lists;
  std::string attrs, verts;
  for (const ReadPacket& p : packets) {
    if (p.major == 9) attrs = p.payload;
    if (p.major == 10) verts = p.payload;
    if ((p.major == 7 || p.major == 11 || p.major == 12) && !isShadowList(p)) lists.push_back({p.major, p.payload, attrs, verts});
  }
  return lists;
}

int shadowLists(const std::vector<ReadPacket>& packets) {
  int n = 0;
  for (const ReadPacket& p : packets) n += isShadowList(p);
  return n;
}

std::string majors(const std::vector<ReadPacket>& packets) {
  std::string s;
  for (const ReadPacket& p : packets) s += (s.empty() ? "" : " ") + std::to_string(p.major);
  return s;
}

// A vertex is five numbers: the point is in slots 0, 1 and 4, and slots 2 and 3 must be zero.
std::vector<Vec3> shadowPoints(const VertsRead& v) {
  EXPECT_EQ(v.numVars, 5);
  std::vector<Vec3> pts;
  for (size_t i = 0; i + 5 <= v.values.size(); i += 5) {
    EXPECT_EQ(v.values[i + 2], 0.0);
    EXPECT_EQ(v.values[i + 3], 0.0);
    pts.push_back({static_cast<float>(v.values[i]), static_cast<float>(v.values[i + 1]),
                   static_cast<float>(v.values[i + 4])});
  }
  return pts;
}

// Needs at least one corner; four corners become five points.
std::vector<Vec3> closed(std::vector<Vec3> corners) {
  corners.push_back(corners.front());
  return corners;
}

// A light with flags set has its vector as vertex6's first argument, one without as the second,
// where addPolygon puts the normal. Light i uses vertex i, and all share attribute 0.
void addLights(SceneBuilder& b, const std::vector<LightSpec>& lights, int value) {
  std::vector<double> values;
  Lights ll;
  for (size_t i = 0; i < lights.size(); ++i) {
    const LightSpec& l = lights[i];
    auto v = l.flags ? vertex6(l.v, {0, 0, 0}) : vertex6({0, 0, 0}, l.v);
    values.insert(values.end(), v.begin(), v.end());
    ll.lights.push_back(Light{.flags = l.flags, .attrIdx = 0, .vertIdx = static_cast<int>(i)});
  }
  b.attrs({LightAttr{}}, value).verts({.values = values}, value).lights(ll, 0, value);
}

void addPolygon(std::vector<double>& values, const std::vector<Vec3>& corners, Vec3 normal) {
  for (const Vec3& c : closed(corners)) {
    auto v = vertex6(c, normal);
    values.insert(values.end(), v.begin(), v.end());
  }
}

std::vector<Vec3> square(float x, float y, float z, float s) {
  return {{x, y, z}, {x + s, y, z}, {x + s, y + s, z}, {x, y + s, z}};
}

// Each run through here also checks that no private directory stays behind, whatever its exit
// code.
RunResult Umbragen::umbragen(const std::vector<std::string>& args, const Env& env, const std::string& input) {
  RunResult r = run("umbragen", args, env, input);
  EXPECT_EQ(capDirs(), std::vector<std::string>{}) << "a private cap directory is left";
  return r;
}

std::vector<std::string> Umbragen::capDirs() const {
  std::vector<std::string> names;
  DIR* d = opendir(dir.path().c_str());
  if (!d) return names;
  while (dirent* e = readdir(d))
    if (strncmp(e->d_name, "umbragen.", 9) == 0) names.push_back(e->d_name);
  closedir(d);
  return names;
}

}  // namespace umbratest
