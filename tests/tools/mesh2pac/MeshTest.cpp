// The shared part of the model tests.
#include "tests/tools/mesh2pac/MeshTest.h"

#include <cstring>
#include <sstream>

#include "tests/support/PacketFixture.h"
#include "tests/support/SceneBuilder.h"

namespace meshtest {
namespace {

// Decodes a written packet file into plain values the tests can compare, and builds the OBJ text
// that they feed to the converter. The reader walks the packets once and keeps the latest
// attribute and vertex lists, so a polygon or light packet is resolved against whichever lists
// came before it. Numbers are put together byte by byte, least significant first.
float f32(const std::string& s, size_t at) {
  uint32_t bits = 0;
  for (int k = 3; k >= 0; --k) bits = bits << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(k)]);
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}
int i16(const std::string& s, size_t at) {
  // The cast to 16 bits restores the sign: bytes FE FF join to 65534 and come back as -2.
  return static_cast<int16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
V3 v3(const std::string& s, size_t at) { return {f32(s, at), f32(s, at + 4), f32(s, at + 8)}; }

// The position and normal of vertex i: values 0, 1, 4 and 2, 3, 5.
V3 position(const scenefix::VertsRead& v, int i) {
  // Six values a vertex: vertex 2 starts at value 12, so its position is values 12, 13 and 16.
  const size_t b = static_cast<size_t>(i) * 6;
  return {v.values[b], v.values[b + 1], v.values[b + 4]};
}
V3 normal(const scenefix::VertsRead& v, int i) {
  const size_t b = static_cast<size_t>(i) * 6;
  return {v.values[b + 2], v.values[b + 3], v.values[b + 5]};
}

}  // namespace

// Checks are EXPECT or ADD_FAILURE, since gtest's ASSERT cannot be used in a function that returns
// a value. Reading therefore goes on after a failure, and the caller gets what could be read.
SceneRead readScene(const std::string& path) {
  SceneRead s;
  std::vector<std::string> descs;
  scenefix::VertsRead verts;
  bool haveVerts = false;
  for (const ReadPacket& p : readPacketFile(path)) {
    switch (p.major) {
      case 9:
        descs = scenefix::readDescs(p.payload);
        break;
      case 10:
        verts = scenefix::readVerts(p.payload);
        haveVerts = true;
        EXPECT_EQ(verts.type, 2);
        EXPECT_EQ(verts.numVars, 6);
        EXPECT_LE(verts.numVerts, 32767);
        break;
      case 12: {
        EXPECT_TRUE(haveVerts);
        const scenefix::PolysRead pl = scenefix::readPolys(p.payload, true);
        ++s.groups;
        s.listVerts.push_back(verts.numVerts);
        // Polygons of all groups collect in one vector, but the shaders are replaced at each list,
        // so an attr from an earlier group indexes that group's own descriptors.
        s.shaders.clear();
        for (const std::string& d : descs) {
          ShaderRead r;
          r.shader = static_cast<uint8_t>(d[10]);
          for (size_t k = 0; k < 4; ++k) r.color[k] = static_cast<uint8_t>(d[12 + k]);
          r.ka = f32(d, 16), r.kd = f32(d, 20), r.ks = f32(d, 24), r.sp = i16(d, 28);
          s.shaders.push_back(r);
        }
        EXPECT_LE(pl.polys.size(), 32767u);
        EXPECT_LE(pl.vertNums.size(), 32767u);
        for (const scenefix::Poly& q : pl.polys) {
          const size_t first = static_cast<size_t>(q.firstVert), n = static_cast<size_t>(q.numVerts);
          // The count includes the closing corner: a triangle is stored as, say, 5 6 7 5, with n
          // 4.
          EXPECT_GE(n, 4u) << "a polygon of 3 corners or more, closed";
          if (n < 2 || first + n > pl.vertNums.size()) {
            ADD_FAILURE() << "polygon " << q.polyNum << " runs past the vertex numbers";
            continue;
          }
          EXPECT_EQ(pl.vertNums[first], pl.vertNums[first + n - 1]) << "closed by its first vertex";
          EXPECT_GE(q.attrIdx, 0);
          EXPECT_LT(q.attrIdx, static_cast<int>(descs.size()));
          Polygon poly;
          poly.attr = q.attrIdx;
          // Stops one short to drop the closing corner: n 4 takes k 0, 1 and 2.
          for (size_t k = 0; k + 1 < n; ++k) {
            const int v = pl.vertNums[first + k];
            if (v < 0 || v >= verts.numVerts) {
              ADD_FAILURE() << "vertex number " << v << " of " << verts.numVerts;
              // Skips both pushes, so pos and normal stay the same length.
              continue;
            }
            poly.pos.push_back(position(verts, v));
            poly.normal.push_back(normal(verts, v));
          }
          s.polys.push_back(std::move(poly));
        }
        break;
      }
      case 11:
        ADD_FAILURE() << "a simple polygon list";
        break;
      case 7: {
        const scenefix::LightsRead ll = scenefix::readLights(p.payload);
        for (const scenefix::Light& l : ll.lights) {
          LightRead r;
          r.positional = (l.flags & 3) != 0;
          if (l.vertIdx >= 0 && l.vertIdx < verts.numVerts) {
            const V3 pos = position(verts, l.vertIdx), dir = normal(verts, l.vertIdx);
            // A directional light keeps its direction in the normal's place of its vertex.
            r.v = r.positional ? pos : dir;
          } else {
            ADD_FAILURE() << "light vertex " << l.vertIdx;
          }
          if (l.attrIdx >= 0 && static_cast<size_t>(l.attrIdx) < descs.size()) {
            const std::string& d = descs[static_cast<size_t>(l.attrIdx)];
            // Light descriptors share the list with shaders but have another layout: colour from
            // byte 10 here, from byte 12 there.
            for (size_t k = 0; k < 4; ++k) r.color[k] = static_cast<uint8_t>(d[10 + k]);
            r.intensity = f32(d, 14);
          }
          s.lights.push_back(r);
        }
        break;
      }
      case 6:
        ++s.cameras;
        // Widened without sign, so a set top bit gives 32768 and not -32768.
        s.camFlags = static_cast<uint16_t>(i16(p.payload, 10));
        s.eye = v3(p.payload, 12);
        s.lookAt = v3(p.payload, 24);
        s.up = v3(p.payload, 36);
        s.near = f32(p.payload, 56);
        break;
      default:
        ADD_FAILURE() << "a packet of major " << p.major;
    }
  }
  return s;
}

std::string objText(const std::vector<V3>& verts, const std::vector<std::vector<int>>& faces, const std::string& extra) {
  std::ostringstream o;
  // 17 significant digits bring any double back exactly when the text is parsed.
  o.precision(17);
  // Goes first because a usemtl line applies only to the faces after it.
  o << extra;
  for (const V3& v : verts) o << "v " << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
  for (const auto& f : faces) {
    o << 'f';
    for (int c : f) o << ' ' << c + 1;
    o << '\n';
  }
  return o.str();
}

// Face numbers count over the whole file, so a second box written after one of 8 vertices needs
// first 8, and its corner 0 becomes 9.
std::string objBox(V3 c, double h, int first, const std::string& material) {
  std::ostringstream o;
  o.precision(17);
  // Corner i has x, y, z above the centre where bits 2, 1, 0 of i are set.
  for (int i = 0; i < 8; ++i)
    o << "v " << c[0] + (i & 4 ? h : -h) << ' ' << c[1] + (i & 2 ? h : -h) << ' ' << c[2] + (i & 1 ? h : -h) << '\n';
  if (!material.empty()) o << "usemtl " << material << '\n';
  // Each row shares one bit: 0, 1, 3, 2 have bit 2 clear, the -x side, and their order turns
  // counterclockwise about -x.
  static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : faces) {
    o << 'f';
    for (int k = 0; k < 4; ++k) o << ' ' << first + f[k] + 1;
    o << '\n';
  }
  return o.str();
}

std::string corpusDir() {
  // The path is a macro fixed at build time, while its presence is checked at each call; callers
  // skip on the empty result.
  const std::string dir = KORV_MODEL_CORPUS;
  return fileExists(dir) ? dir : "";
}

}  // namespace meshtest
