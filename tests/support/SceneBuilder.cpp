// Scene packet files from a compact description, and their payloads decoded back.
#include "tests/support/SceneBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace scenefix {

namespace {

// Merges several lambdas into one callable whose overloads std::visit chooses among by type. A new
// alternative in Desc without a matching lambda fails to compile.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// Writes the 10 bytes that open a descriptor: type, flags, length, link. The length counts these
// 10 bytes too, and readDescs steps from one descriptor to the next by it.
PayloadBytes& head(PayloadBytes& b, int type, int flags, int32_t length, int link) {
  return b.i16(type).u16(static_cast<uint32_t>(flags)).i32(length).i16(link);
}

// Also shortens: a string longer than n loses its end.
std::string padTo(std::string s, size_t n) {
  s.resize(n, '\0');
  return s;
}

// Little-endian reads of a payload, by offset.
struct Le {
  // A reference, so the payload must outlive the reader. Reads go through at(), so an offset past
  // the end throws std::out_of_range instead of reading stray memory.
  const std::string& s;
  uint32_t u8(size_t at) const { return static_cast<unsigned char>(s.at(at)); }
  int i16(size_t at) const { return static_cast<int16_t>(static_cast<uint16_t>(u8(at) | u8(at + 1) << 8)); }
  int32_t i32(size_t at) const {
    return static_cast<int32_t>(u8(at) | u8(at + 1) << 8 | u8(at + 2) << 16 | u8(at + 3) << 24);
  }
  float f32(size_t at) const {
    uint32_t w = static_cast<uint32_t>(i32(at));
    float f;
    memcpy(&f, &w, 4);
    return f;
  }
};

}  // namespace

std::string descBytes(const Desc& d) {
  return std::visit(Overload{
                        [](const Shader& s) {
                          PayloadBytes b;
                          // 30 = 10 for the head, 2 for the two single bytes, 4 for the colour, 12
                          // for the three floats and 2 for sp.
                          head(b, 2, s.flags, 30, s.link)
                              .u8(static_cast<uint32_t>(s.shader))
                              .u8(static_cast<uint32_t>(s.shaderFlags));
                          for (uint8_t c : s.color) b.u8(c);
                          return b.f32(s.ka).f32(s.kd).f32(s.ks).i16(s.sp).str();
                        },
                        [](const Table& t) {
                          // 39 = 10 for the head, 4 for kind and flags, 24 for the six floats and
                          // 1 for the NUL after the name. The total is rounded up to even: "abc"
                          // gives 42, and "ab" gives 41, stored as 42. padTo supplies the NUL and
                          // the extra zero.
                          size_t len = 39 + t.name.size();
                          if (len & 1) ++len;
                          PayloadBytes b;
                          head(b, 4, t.flags, static_cast<int32_t>(len), t.link).i16(t.kind).i16(t.tableFlags);
                          for (float v : t.scale) b.f32(v);
                          for (float v : t.offset) b.f32(v);
                          return padTo(b.raw(t.name).str(), len);
                        },
                        [](const LightAttr& l) {
                          PayloadBytes b;
                          // 18 = 10 for the head, 4 for the colour and 4 for the intensity.
                          head(b, 3, l.flags, 18, l.link);
                          for (uint8_t c : l.color) b.u8(c);
                          return b.f32(l.intensity).str();
                        },
                        [](const Empty&) {
                          PayloadBytes b;
                          return head(b, 1, 0, 10, -1).str();
                        },
                        [](const RawDesc& r) { return r.bytes; },
                    },
                    d);
}

std::vector<double> vertex6(Vec3 pos, Vec3 normal) { return {pos[0], pos[1], normal[0], normal[1], pos[2], normal[2]}; }

// Gives 4 bytes plus rest. homArrayPayload later fits the entry to entrySize, so with a size of 8
// at most 4 bytes of rest survive.
std::string facetEntry(int attrIdx, int kind, const std::string& rest) {
  return PayloadBytes().i16(attrIdx).i16(kind).raw(rest).str();
}

// The descriptors are encoded first because their total size goes into the fixed part ahead of
// them. That size lies at offset 18 and the block starts at 58, where readDescs looks for them.
std::string attrListPayload(const std::vector<Desc>& descs, int type, int flags) {
  std::string block;
  for (const Desc& d : descs) block += descBytes(d);
  PayloadBytes b;
  b.zeros(8).i16(type).i16(flags).i16(static_cast<int>(descs.size())).zeros(4).i32(static_cast<int32_t>(block.size()));
  return b.zeros(4 + 32).raw(block).str();
}

std::string vertListPayload(const Verts& v) {
  // An explicit varSize changes the stored field but not the width in which the values are written
  // below.
  const int varSize = v.varSize ? v.varSize : v.form == 3 ? 2 : 4;
  // The division drops a partial vertex from the count, though its values are still written: 25
  // values of 6 variables count as 4 vertices. numVars must not be 0 unless numVerts is given.
  const int numVerts = v.numVerts >= 0 ? v.numVerts : static_cast<int>(v.values.size()) / v.numVars;
  PayloadBytes b;
  b.zeros(8).i16(v.form).i16(v.flags).i16(numVerts).i16(v.numVars).i16(varSize).zeros(4);
  for (float a : v.aux) b.f32(a);
  // Fills up to offset 74, where readVerts expects the first value.
  b.zeros(8 + 32);
  for (double x : v.values) {
    if (v.form == 1)
      b.i32(static_cast<int32_t>(std::trunc(x * 65536.0)));
    else if (v.form == 3)
      b.i16(static_cast<int>(x));
    else
      b.f32(static_cast<float>(x));
  }
  return b.str();
}

namespace {

// Builds the 94 bytes that both polygon list kinds share, with the polygon count at offset 24 and
// auxValue at 48. readPolys depends on these positions, so the zero runs must keep their lengths.
PayloadBytes polysImage(const Polys& p, int type) {
  PayloadBytes b;
  const int numPolys = p.numPolys >= 0 ? p.numPolys : static_cast<int>(p.polys.size());
  b.zeros(8).i16(type).i16(p.flags).zeros(12).i16(numPolys).i16(p.auxCount).zeros(20).i32(p.auxValue);
  return b.zeros(6 + 4 + 28 + 4);
}

void polyRecords(PayloadBytes& b, const Polys& p) {
  for (const Poly& q : p.polys) b.i16(q.polyNum).i16(q.attrIdx).i16(q.numVerts).i16(q.firstVert);
}

}  // namespace

std::string simplePolysPayload(const Polys& p) {
  PayloadBytes b = polysImage(p, 0);
  polyRecords(b, p);
  return b.str();
}

std::string indexPolysPayload(const Polys& p) {
  PayloadBytes b = polysImage(p, 1);
  // The indexed form adds 6 bytes, which moves the records from offset 94 to 100. The vertex
  // numbers follow the 8-byte records, so with two polygons they start at 116.
  b.i16(p.numVertNums >= 0 ? p.numVertNums : static_cast<int>(p.vertNums.size())).zeros(4);
  polyRecords(b, p);
  for (int v : p.vertNums) b.i16(v);
  return b.str();
}

std::string lightListPayload(const Lights& l) {
  PayloadBytes b;
  const int n = l.numLights >= 0 ? l.numLights : static_cast<int>(l.lights.size());
  // The count lands at offset 20 and the zeros run to 58, where the 12-byte light records begin.
  b.zeros(8).i16(l.type).i16(l.flags).zeros(8).i16(n).zeros(4 + 32);
  for (const Light& x : l.lights)
    b.i16(x.spareA).i16(x.spareB).u16(static_cast<uint32_t>(x.flags)).i16(x.attrIdx).i16(x.spareC).i16(x.vertIdx);
  return b.str();
}

std::string cameraPayload(const Cam& c) {
  PayloadBytes b;
  b.raw(padTo(c.head, 8)).i16(c.type).u16(static_cast<uint32_t>(c.flags));
  for (const Vec3* v : {&c.eye, &c.lookAt, &c.up})
    for (float x : *v) b.f32(x);
  b.f32(c.projValue).f32(c.valueA).f32(c.near).f32(c.valueB);
  // The payload is 164 bytes whatever the input: 64 up to here and 100 of rest, padded or cut.
  return b.raw(padTo(c.rest, 100)).str();
}

std::string bumpPayload(const std::array<uint8_t, 4>& data) {
  PayloadBytes b;
  b.zeros(8);
  for (uint8_t x : data) b.u8(x);
  return b.str();
}

std::string homArrayPayload(const Facets& f) {
  PayloadBytes b;
  const int n = static_cast<int>(f.entries.size());
  // The stored byte total is computed from entrySize, which holds because each entry is padded or
  // cut to that size: three entries of 8 give 24. Entries start at offset 74.
  b.zeros(8).i16(f.type).i16(f.flags).i16(f.entrySize).i16(n).i32(n * f.entrySize).zeros(4 + 50);
  for (const std::string& e : f.entries) b.raw(padTo(e, static_cast<size_t>(f.entrySize)));
  return b.str();
}

SceneBuilder& SceneBuilder::attrs(const std::vector<Desc>& descs, int value) {
  return raw(packet(9, 0, value, attrListPayload(descs)));
}
SceneBuilder& SceneBuilder::verts(const Verts& v, int value) { return raw(packet(10, 0, value, vertListPayload(v))); }
SceneBuilder& SceneBuilder::simple(const Polys& p, int value) {
  return raw(packet(11, 0, value, simplePolysPayload(p)));
}
SceneBuilder& SceneBuilder::indexed(const Polys& p, int value) {
  return raw(packet(12, 0, value, indexPolysPayload(p)));
}
SceneBuilder& SceneBuilder::lights(const Lights& l, int minor, int value) {
  return raw(packet(7, minor, value, lightListPayload(l)));
}
SceneBuilder& SceneBuilder::camera(const Cam& c, int minor, int value) {
  return raw(packet(6, minor, value, cameraPayload(c)));
}
SceneBuilder& SceneBuilder::bump(const std::array<uint8_t, 4>& data, int minor, int value) {
  return raw(packet(15, minor, value, bumpPayload(data)));
}
SceneBuilder& SceneBuilder::facets(const Facets& f, int value) { return raw(packet(16, 1, value, homArrayPayload(f))); }
SceneBuilder& SceneBuilder::include(const std::string& name) { return raw(includePacket(name)); }
// The other adding methods end here, so packets are stored in call order. Appending may reallocate
// the vector, so a reference taken from last() must not be used after the next call.
SceneBuilder& SceneBuilder::raw(const FixturePacket& p) {
  packets_.push_back(p);
  return *this;
}

VertsRead readVerts(const std::string& payload) {
  Le le{payload};
  VertsRead v;
  v.type = le.i16(8), v.flags = le.i16(10), v.numVerts = le.i16(12), v.numVars = le.i16(14), v.varSize = le.i16(16);
  for (int k = 0; k < 3; ++k) v.aux[static_cast<size_t>(k)] = le.f32(22 + 4 * static_cast<size_t>(k));
  const size_t n = static_cast<size_t>(v.numVerts) * static_cast<size_t>(v.numVars);
  // A mismatch is recorded without stopping. The loop below has its own bound and returns the
  // whole values that fit in a short payload.
  EXPECT_EQ(payload.size(), 74 + n * static_cast<size_t>(v.varSize)) << "vertex list size";
  for (size_t i = 0; i < n && 74 + (i + 1) * static_cast<size_t>(v.varSize) <= payload.size(); ++i) {
    size_t at = 74 + i * static_cast<size_t>(v.varSize);
    // The result is a double in all three forms: a stored 98304 gives 1.5 in form 1, and 16-bit
    // and float values convert exactly.
    v.values.push_back(v.type == 1 ? le.i32(at) / 65536.0 : v.type == 3 ? le.i16(at) : le.f32(at));
  }
  return v;
}

PolysRead readPolys(const std::string& payload, bool indexed) {
  Le le{payload};
  PolysRead p;
  p.type = le.i16(8), p.flags = le.i16(10), p.auxCount = le.i16(26), p.auxValue = le.i32(48);
  const size_t numPolys = static_cast<size_t>(le.i16(24));
  const size_t numVertNums = indexed ? static_cast<size_t>(le.i16(94)) : 0;
  const size_t at = indexed ? 100 : 94;
  EXPECT_EQ(payload.size(), at + numPolys * 8 + numVertNums * 2) << "polygon list size";
  // Unlike readVerts, a wrong size leaves both lists empty; the header fields are already filled
  // in.
  if (payload.size() != at + numPolys * 8 + numVertNums * 2) return p;
  for (size_t i = 0; i < numPolys; ++i) {
    size_t o = at + 8 * i;
    p.polys.push_back(Poly{le.i16(o), le.i16(o + 2), le.i16(o + 4), le.i16(o + 6)});
  }
  for (size_t k = 0; k < numVertNums; ++k) p.vertNums.push_back(le.i16(at + numPolys * 8 + 2 * k));
  return p;
}

std::vector<std::string> readDescs(const std::string& payload) {
  Le le{payload};
  std::vector<std::string> out;
  const int n = le.i16(12);
  size_t at = 58;
  // Needs room for a full descriptor head before its length is read at offset 4 within it. substr
  // cuts a descriptor that runs past the end.
  for (int k = 0; k < n && at + 10 <= payload.size(); ++k) {
    size_t len = static_cast<size_t>(le.i32(at + 4));
    out.push_back(payload.substr(at, len));
    at += len;
  }
  // Steps that stop short of the end or pass it show that the count or a length disagrees with the
  // bytes.
  EXPECT_EQ(at, payload.size()) << "descriptor block";
  EXPECT_EQ(static_cast<size_t>(le.i32(18)), payload.size() - 58) << "descBufLen";
  return out;
}

LightsRead readLights(const std::string& payload) {
  Le le{payload};
  LightsRead l;
  l.type = le.i16(8), l.flags = le.i16(10);
  const size_t n = static_cast<size_t>(le.i16(20));
  EXPECT_EQ(payload.size(), 58 + 12 * n) << "light list size";
  for (size_t i = 0; i < n && 58 + 12 * (i + 1) <= payload.size(); ++i) {
    size_t o = 58 + 12 * i;
    Light x;
    // The cast undoes the sign extension of i16, so flags of 0x8000 read as 32768, matching what
    // lightListPayload was given.
    x.spareA = le.i16(o), x.spareB = le.i16(o + 2), x.flags = static_cast<uint16_t>(le.i16(o + 4));
    x.attrIdx = le.i16(o + 6), x.spareC = le.i16(o + 8), x.vertIdx = le.i16(o + 10);
    l.lights.push_back(x);
  }
  return l;
}

}  // namespace scenefix
