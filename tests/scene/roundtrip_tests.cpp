// Every record read from its packet and written again gives the same bytes; records made in
// memory are written with the sizes their counts give.
#include <bit>

#include "tests/scene/SceneTest.h"

namespace {

// Reads the packet with its record's reader and writes the record back with its writer.
std::string rewrite(const FixturePacket& p) {
  // Each case reads with the payload size from the packet's own header and writes back with the
  // packet's value, so a record can only round-trip if its reader and writer agree on every byte
  // between them.
  PacketIn in(p);
  PacketOut out;
  const int32_t n = in.hdr.numBytes;
  // Starts as a failure, so a reader that returns null, or a major number with no case below,
  // fails the check after the switch instead of passing with nothing written.
  int bad = 1;
  switch (p.major) {
    case 9: {
      auto al = hold(getAttrList(in.s, n));
      if (al) bad = putAttrListPac(out.s, al.get(), p.value);
      break;
    }
    case 10: {
      auto vl = hold(getVertList(in.s, n));
      if (vl) bad = putVertListPac(out.s, vl.get(), p.value);
      break;
    }
    case 11:
    case 12: {
      // Both polygon readers feed one writer. The cast brings the first arm to PolyList*, so that
      // the conditional has one type and a single hold can own either result.
      auto pl =
          hold<PolyList>(p.major == 11 ? static_cast<PolyList*>(getSimplePolys(in.s, n)) : getIndexPolys(in.s, n));
      if (pl) bad = putPolyListPac(out.s, pl.get(), p.value);
      break;
    }
    // From here on the writers also take the packet's minor number. The attribute, vertex and
    // polygon writers above are not given one, and their cases all use minor 0.
    case 7: {
      auto ll = hold(getLightList(in.s, n));
      if (ll) bad = putLightListPac(out.s, ll.get(), p.minor, p.value);
      break;
    }
    case 6: {
      auto cam = hold(getCamera(in.s, n));
      if (cam) bad = putCameraPac(out.s, cam.get(), p.minor, p.value);
      break;
    }
    case 15: {
      auto bc = hold(getBumpCntPac(in.s, n));
      if (bc) bad = putBumpCntPac(out.s, bc.get(), p.minor, p.value);
      break;
    }
    case 16: {
      // Minor 1 selects the facet reader and every other minor the plain array reader. Both
      // results go to the same writer, which is told the minor again.
      auto ha = hold(p.minor == 1 ? getFacetArray(in.s, n) : getHomArray(in.s, n));
      if (ha) bad = putHomArrayPac(out.s, ha.get(), p.minor, p.value);
      break;
    }
  }
  // These checks do not stop the function, so the bytes written so far still reach the caller and
  // its comparisons are reported as well.
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(in.s->bufCnt, 0) << "payload not consumed whole";
  return out.bytes();
}

// The name becomes the end of the generated test's name, so it has to be unique in the table and
// made of letters, digits and underscores only.
struct Case {
  const char* name;
  FixturePacket pac;
};

// The cases cover filled records, records with zero counts, and sizes out of the ordinary. In
// attrsLongShader the stated length 34 is the real one: 2 + 2 + 4 + 2 + 24 pattern bytes. In
// vertsOddSize, 2 vertices of 2 values of 3 bytes need the 12 pattern bytes appended. In indexed,
// the polygons take 4 vertex numbers from 0 and 3 from 4, which accounts for all 7 in the list.
std::vector<Case> cases() {
  // Negative zero equals zero and a NaN equals nothing when compared as floats, so only a
  // comparison of bytes can show that these two survive.
  Vec3 aux{1.5f, -0.0f, std::bit_cast<float>(0x7fc01234u)};  // a NaN keeps its payload
  std::string rest = patternBytes(100, 7);
  return {
      {"attrs", packet(9, 0, 3,
                       attrListPayload({Shader{.shader = 3,
                                               .shaderFlags = 0x19,
                                               .color = {1, 2, 3, 4},
                                               .ka = 0.25f,
                                               .kd = 0.5f,
                                               .ks = 0.125f,
                                               .sp = -7,
                                               .link = 2},
                                        Table{.kind = 5,
                                              .tableFlags = 1,
                                              .scale = {2, 3, 4},
                                              .offset = {-1, 0, 1},
                                              .name = "wood.img",
                                              .link = 0},
                                        Empty{}, LightAttr{.color = {9, 8, 7, 6}, .intensity = 0.5f, .link = -1},
                                        Table{.name = "ab"}},
                                       5, -2))},
      {"attrsNone", packet(9, 0, -1, attrListPayload({}))},
      {"attrsLongShader",
       packet(9, 0, 0,
              attrListPayload({RawDesc{PayloadBytes().i16(2).u16(0).i32(34).i16(-1).raw(patternBytes(24, 3)).str()}}))},
      {"vertsFloat",
       packet(10, 0, 2,
              vertListPayload(
                  {.form = 2, .numVars = 6, .values = vertex6({1, 2, 3}, {0, 0, 1}), .flags = 0x40, .aux = aux}))},
      {"vertsFixed",
       packet(10, 0, 0, vertListPayload({.form = 1, .numVars = 3, .values = {1.5, -2.25, 3, 0, 0, 1}, .flags = 1}))},
      {"vertsShort",
       packet(10, 0, 0, vertListPayload({.form = 3, .numVars = 2, .values = {-3, 4, 32767, -32768}, .flags = 1}))},
      {"vertsOddSize", packet(10, 0, 0,
                              vertListPayload({.form = 9, .numVars = 2, .flags = 1, .numVerts = 2, .varSize = 3}) +
                                  patternBytes(12, 4))},
      {"vertsNone", packet(10, 0, 0, vertListPayload({.form = 2, .numVars = 6}))},
      {"simple",
       packet(11, 0, 4,
              simplePolysPayload(
                  {.polys = {{0, 1, 4, 0}, {1, -2, 5, 4}}, .flags = 0x100, .auxCount = 2, .auxValue = -123456}))},
      {"simpleNone", packet(11, 0, 0, simplePolysPayload({}))},
      {"indexed",
       packet(12, 0, 4,
              indexPolysPayload(
                  {.polys = {{0, 0, 4, 0}, {7, 1, 3, 4}}, .vertNums = {0, 1, 2, 0, 2, 3, 0}, .auxCount = 9}))},
      {"lights",
       packet(7, 3, 5, lightListPayload({.lights = {{0, 0, 0}, {0x8003, 1, 2, -1, 2, 3}}, .type = 4, .flags = 6}))},
      {"camera",
       packet(6, 2, -3, cameraPayload({.type = 1, .flags = 0x0f, .eye = {1, 2, 3}, .near = 10, .rest = rest}))},
      {"bump", packet(15, 4, 6, bumpPayload({1, 0xfe, 3, 0x80}))},
      {"facets",
       packet(
           16, 1, 2,
           homArrayPayload({.entrySize = 10, .entries = {facetEntry(0, 1, "abcdef"), facetEntry(-3, 2)}, .flags = 5}))},
      {"homArray", packet(16, 3, 0, homArrayPayload({.entrySize = 3, .entries = {"xyz", "uvw"}, .type = 7}))},
  };
}

class RoundTrip : public SceneTest, public testing::WithParamInterface<Case> {};

// The output is parsed again before it is compared. Output that does not parse ends the test
// there; otherwise the descriptions are compared first, and the raw bytes last as the strict
// check.
TEST_P(RoundTrip, BytesOutEqualBytesIn) {
  const FixturePacket& p = GetParam().pac;
  std::string out = rewrite(p);
  std::vector<ReadPacket> got;
  ASSERT_TRUE(parsePacketBytes(out, &got));
  EXPECT_EQ(describePackets(got, true), describePackets(std::vector<FixturePacket>{p}, true));
  EXPECT_EQ(out, packetFileBytes({p}));
}

INSTANTIATE_TEST_SUITE_P(Records, RoundTrip, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

using Writers = SceneTest;

TEST_F(Writers, SizesFromCounts) {
  PacketOut out;
  auto simple = hold(newSimplePolys(0, 0, 0));
  auto indexed = hold(newIndexPolys(2, 7, 0, 0));
  for (int i = 0; i < 2; ++i) indexed->polys[i] = PolyDesc{static_cast<int16_t>(i), 0, 3, 0};
  // The two polygons both use only the first three vertex numbers, but all seven are written: the
  // packet's size follows the list's count and not the numbers in use.
  for (int k = 0; k < 7; ++k) indexed->vertNums[k] = static_cast<int16_t>(k);
  auto lights = hold(newLightList(0, 0, 0));
  auto cam = hold(getDefaultCamera());
  auto vl = hold(newVertList(2, 3, 4, VL_FIXED, 0));
  // Fixed-point values have 16 fraction bits, so i << 16 is the whole number i; 3 is stored as
  // 196608. The conversion to 16-bit values then gives back 0 to 5 exactly.
  for (int i = 0; i < 6; ++i) vertFixed(vl.get())[i] = i << 16;
  ASSERT_EQ(convVertList(vl.get(), VL_SHORT), 0);
  EXPECT_EQ(putPolyListPac(out.s, simple.get(), 0), 0);
  EXPECT_EQ(putPolyListPac(out.s, indexed.get(), 0), 0);
  EXPECT_EQ(putLightListPac(out.s, lights.get(), 0, 0), 0);
  EXPECT_EQ(putCameraPac(out.s, cam.get(), 0, 0), 0);
  EXPECT_EQ(putVertListPac(out.s, vl.get(), 0), 0);
  std::vector<ReadPacket> p = out.packets();
  // Fatal, because the lines below index five packets. They come in the order of the five writer
  // calls above.
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0].payload.size(), 94u);
  EXPECT_EQ(p[1].payload.size(), 130u);  // 100 + 2 x 8 + 7 x 2
  EXPECT_EQ(p[2].payload.size(), 58u);
  // The size is stated with 8 bytes beyond the payload, so the payload itself has 172 - 8 = 164
  // bytes.
  EXPECT_EQ(p[3].payload.size() + 8, 172u);
  // Six values of 2 bytes after the conversion. If the writer still used the old 4-byte size, the
  // payload would have 74 + 24 = 98 bytes instead of 86.
  EXPECT_EQ(p[4].payload.size(), 74u + 6 * 2);
  EXPECT_EQ(readVerts(p[4].payload).values, (std::vector<double>{0, 1, 2, 3, 4, 5}));

  // The default camera, field by field.
  EXPECT_EQ(p[3].payload, cameraPayload({}));
}

TEST_F(Writers, UnsupportedPolyListType) {
  PacketOut out;
  auto pl = hold(newSimplePolys(1, 0, 0));
  // The list is made as a valid one and only then given a type the writer does not know. The
  // writer must report it, return 1 and leave the output empty, so the type has to be checked
  // before the first byte goes out.
  pl->type = 5;
  EXPECT_EQ(errOf([&] { EXPECT_EQ(putPolyListPac(out.s, pl.get(), 0), 1); }),
            "putPolyListPac: unsupported PolyList type (5)");
  EXPECT_EQ(out.bytes(), "");
}

}  // namespace
