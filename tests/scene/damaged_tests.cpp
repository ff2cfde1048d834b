// Damaged payloads: every reader refuses them with a message that names the routine, the kind
// of packet and its offset, fails the stream, allocates nothing the payload cannot justify, and
// never reads outside it.
#include "tests/scene/SceneTest.h"

namespace {

// Reads the first packet of the bytes with its record's reader; whether a record came back.
bool readFirst(const std::string& bytes) {
  PacketIn in(bytes);
  const int32_t n = in.hdr.numBytes;
  Object* rec = nullptr;
  // A major without a case leaves rec null and the stream untouched, so the STREAM_ERROR check
  // below fails instead of taking the packet for a refused one.
  switch (in.hdr.tag.major) {
    case 9:
      rec = getAttrList(in.s, n);
      break;
    case 10:
      rec = getVertList(in.s, n);
      break;
    case 11:
      rec = getSimplePolys(in.s, n);
      break;
    case 12:
      rec = getIndexPolys(in.s, n);
      break;
    case 7:
      rec = getLightList(in.s, n);
      break;
    case 6:
      rec = getCamera(in.s, n);
      break;
    case 15:
      rec = getBumpCntPac(in.s, n);
      break;
    case 16:
      rec = in.hdr.tag.minor == 1 ? getFacetArray(in.s, n) : getHomArray(in.s, n);
      break;
  }
  if (!rec) {
    EXPECT_TRUE(in.s->flags & STREAM_ERROR) << "a refused payload fails the stream";
  }
  // Taking and dropping one reference frees a record nobody else holds. After that rec is only
  // compared with null, never followed.
  dropObj(takeObj(rec));
  return rec != nullptr;
}

// p with its bytes from offset at replaced.
FixturePacket patched(FixturePacket p, size_t at, const std::string& bytes) {
  // Only the payload changes: numBytes keeps its value, so a patched count can disagree with the
  // header. Bytes that reach past the end lengthen the payload, and std::string::replace throws if
  // at lies beyond it.
  p.payload.replace(at, bytes.size(), bytes);
  return p;
}
std::string le16(int v) { return PayloadBytes().i16(v).str(); }
std::string le32(int32_t v) { return PayloadBytes().i32(v).str(); }

// The payload keeps its real size. With 100 claimed over 98 bytes, the two extra ones are the
// start of the packet behind it.
FixturePacket withLength(FixturePacket p, int32_t n) {
  p.numBytes = n;
  return p;
}

struct Damage {
  const char* name;
  FixturePacket pac;
  const char* err;  // the messages
};

// Most cases take a sound packet and spoil as little of it as they need, so that the message
// depends on that spot. Patch offsets count from the start of the payload and follow the layout
// the payload builders write; a change there moves them.
std::vector<Damage> damages() {
  // Type and flags of a shader descriptor. The case appends the length, the link and two bytes: 2
  // + 2 + 4 + 2 + 2 = 12, a true length but below the 30 a shader needs.
  const std::string shaderHead = PayloadBytes().i16(2).u16(0).str();
  // The descriptors start at payload byte 58: a shader of 30 bytes and an empty one of 10, so
  // descBufLen is 40 and the payload 98 bytes. Byte 12 holds numAttrs and byte 18 descBufLen; 58 +
  // 4 is the first descriptor's length, 58 + 30 the second one's type.
  const FixturePacket twoDescs = packet(9, 0, 0, attrListPayload({Shader{}, Empty{}}));
  // 74 bytes of head and 1 * 6 * 4 bytes of values make 98. numVerts, numVars and varSize lie at
  // bytes 12, 14 and 16; with numVerts 2 the counts ask for 74 + 48 = 122.
  const FixturePacket verts =
      packet(10, 0, 0, vertListPayload({.numVars = 6, .values = vertex6({1, 2, 3}, {0, 0, 1})}));
  const FixturePacket simple = packet(11, 0, 0, simplePolysPayload({.polys = {{0, 0, 4, 0}}}));
  // 100 bytes of head, 8 for the polygon and 3 * 2 for the vertex numbers make 114. Byte 94 holds
  // numVertNums; a 4 there asks for 116.
  const FixturePacket indexed = packet(12, 0, 0, indexPolysPayload({.polys = {{0, 0, 3, 0}}, .vertNums = {0, 1, 2}}));
  // 58 bytes of head and 12 for the light make 70. A header length of 58 leaves no room for the
  // light that numLights, at byte 20, still counts.
  const FixturePacket lights = packet(7, 0, 0, lightListPayload({.lights = {{0, 0, 0}}}));
  // Byte 14 holds the count and byte 16 the total. NegativeEntries patches both, to -1 and -4:
  // since -1 * 4 is -4 the two agree, and only a check of the sign can refuse them.
  const FixturePacket facets = packet(16, 1, 0, homArrayPayload({.entrySize = 4, .entries = {facetEntry(0, 1)}}));
  const std::string AL = "getAttrList: damaged attribute list packet at offset 0: ";
  // Where a constructor refuses a count itself, its message comes first and the reader's follows,
  // so those cases expect two lines. SizesThatOverflow sets three counts to 32767 and expects 74 +
  // 32767 * 32767 * 32767 = 35181150961737, a size that has to be worked out in 64 bits. The table
  // case puts its descriptor into a packet just to be able to use patched.
  return {
      {"DescShorterThanItsHead",
       packet(9, 0, 0, attrListPayload({RawDesc{PayloadBytes().i16(1).u16(0).i32(4).i16(-1).str()}})),
       "getAttrList: damaged attribute list packet at offset 0: descriptor 0 of type 1 has the length 4, below 10\n"},
      {"ShaderShorterThanItsFields",
       packet(9, 0, 0, attrListPayload({RawDesc{shaderHead + le32(12) + le16(-1) + "ab"}})),
       "getAttrList: damaged attribute list packet at offset 0: descriptor 0 of type 2 has the length 12, below 30\n"},
      {"DescRunsPastTheBlock", patched(twoDescs, 58 + 4, le32(44)),
       "getAttrList: damaged attribute list packet at offset 0: descriptor 0 of 44 bytes runs past descBufLen 40\n"},
      {"BlockLeftOver", patched(twoDescs, 12, le16(1)),
       "getAttrList: damaged attribute list packet at offset 0: 10 bytes of descBufLen 40 follow the last "
       "descriptor\n"},
      {"BlockTooShort", patched(twoDescs, 12, le16(3)),
       "getAttrList: damaged attribute list packet at offset 0: descriptor 2 of 3 does not fit into descBufLen 40\n"},
      {"UnknownType", patched(twoDescs, 58 + 30, le16(9)),
       "getAttrList: damaged attribute list packet at offset 0: descriptor 1 has the unknown type 9\n"},
      {"NoEntriesButABlock", patched(twoDescs, 12, le16(0)),
       "getAttrList: damaged attribute list packet at offset 0: no attributes but descBufLen 40\n"},
      {"NegativeAttrs", patched(twoDescs, 12, le16(-1)),
       "newAttrList: numAttrs < 0\ngetAttrList: damaged attribute list packet at offset 0: numAttrs -1\n"},
      {"NegativeBlock", patched(twoDescs, 18, le32(-40)),
       "getAttrList: damaged attribute list packet at offset 0: descBufLen -40\n"},
      {"TableNameWithoutNul",
       packet(9, 0, 0,
              attrListPayload({RawDesc{patched(packet(0, 0, 0, descBytes(Table{.name = "a"})), 38, "xx").payload}})),
       "getAttrList: damaged attribute list packet at offset 0: table descriptor 0 has a name without its NUL byte\n"},
      {"AttrsLongerThanTheirCounts", withLength(twoDescs, 100),
       "getAttrList: damaged attribute list packet at offset 0: 98 bytes by its counts, 100 in its header\n"},
      {"NoValuesPerVertex", patched(verts, 14, le16(0)),
       "newVertList: illegal numVerts (1), numVars (0), or varSize (4)\n"
       "getVertList: damaged vertex list packet at offset 0: numVerts 1, numVars 0, varSize 4\n"},
      {"MoreVerticesThanData", patched(verts, 12, le16(2)),
       "getVertList: damaged vertex list packet at offset 0: 122 bytes by its counts, 98 in its header\n"},
      {"SizesThatOverflow", patched(verts, 12, le16(32767) + le16(32767) + le16(32767)),
       "getVertList: damaged vertex list packet at offset 0: 35181150961737 bytes by its counts, 98 in its header\n"},
      {"NegativePolys", patched(simple, 24, le16(-1)),
       "newSimplePolys: illegal numPolys (-1)\n"
       "getSimplePolys: damaged simple polygon list packet at offset 0: numPolys -1\n"},
      {"PolysPastThePayload", patched(simple, 24, le16(2)),
       "getSimplePolys: damaged simple polygon list packet at offset 0: 110 bytes by its counts, 102 in its header\n"},
      {"NegativeVertNums", patched(indexed, 94, le16(-3)),
       "newIndexPolys: illegal numVertNums (-3)\n"
       "getIndexPolys: damaged indexed polygon list packet at offset 0: numVertNums -3\n"},
      {"VertNumsPastThePayload", patched(indexed, 94, le16(4)),
       "getIndexPolys: damaged indexed polygon list packet at offset 0: 116 bytes by its counts, 114 in its header\n"},
      {"NegativeLights", patched(lights, 20, le16(-2)),
       "newLightList: illegal numLights (-2)\ngetLightList: damaged light list packet at offset 0: numLights -2\n"},
      {"LightsPastThePayload", withLength(lights, 58),
       "getLightList: damaged light list packet at offset 0: 70 bytes by its counts, 58 in its header\n"},
      {"ArrayTotalDisagrees", patched(facets, 16, le32(8)),
       "getFacetArray: damaged facet array packet at offset 0: total bytes 8 for 1 entries of 4 bytes\n"},
      {"NegativeEntries", patched(facets, 14, le16(-1) + le32(-4)),
       "getFacetArray: damaged facet array packet at offset 0: count -1, entrySize 4\n"},
      {"FacetEntriesTooShort", patched(packet(16, 1, 0, homArrayPayload({.entrySize = 2, .entries = {"ab"}})), 0, ""),
       "getFacetArray: damaged facet array packet at offset 0: entries of 2 bytes, shorter than 4\n"},
      {"CameraShort", withLength(packet(6, 0, 0, cameraPayload({}).substr(0, 100)), 100),
       "getCamera: damaged camera packet at offset 0: a payload of 100 bytes, shorter than the 164-byte record\n"},
      {"CameraLong", packet(6, 0, 0, cameraPayload({}) + "xy"),
       "getCamera: damaged camera packet at offset 0: 164 bytes by its counts, 166 in its header\n"},
      {"BumpLong", packet(15, 0, 0, bumpPayload({}) + "x"),
       "getBumpCntPac: damaged bump count packet at offset 0: 12 bytes by its counts, 13 in its header\n"},
  };
}

class Damaged : public SceneTest, public testing::WithParamInterface<Damage> {};

TEST_P(Damaged, Refused) {
  const Damage& d = GetParam();
  const int32_t before = byteCnt;
  // With the mark level with the current count, highCnt - before is the most the read held at one
  // time, even if it was freed again.
  highCnt = byteCnt;
  // The packet behind the damaged one gives a reader that runs too far bytes to find instead of an
  // end of file, so the refusal has to come from the checks.
  std::string err = errOf([&] { EXPECT_FALSE(readFirst(packetFileBytes({d.pac, packet(40, 0, 0, "next")}))); });
  EXPECT_EQ(err, d.err);
  EXPECT_LT(highCnt - before, 4096) << "allocated for a damaged count";
}

INSTANTIATE_TEST_SUITE_P(Payloads, Damaged, testing::ValuesIn(damages()),
                         [](const testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

// A file that ends right after a header, inside an image or inside an array: no reader takes
// what is missing for an empty record.
TEST_F(Damaged, PayloadsThatEndEarly) {
  // TEST_F on this parameterized fixture runs once and has no parameter, so GetParam() must not be
  // called here. The packets themselves are sound; only the cut spoils them.
  const std::vector<FixturePacket> whole = {
      packet(9, 0, 0, attrListPayload({Shader{}})),
      packet(10, 0, 0, vertListPayload({.values = vertex6({1, 2, 3}, {0, 0, 1})})),
      packet(11, 0, 0, simplePolysPayload({.polys = {{0, 0, 4, 0}}})),
      packet(12, 0, 0, indexPolysPayload({.polys = {{0, 0, 2, 0}}, .vertNums = {0, 1}})),
      packet(7, 0, 0, lightListPayload({.lights = {{0, 0, 0}}})),
      packet(6, 0, 0, cameraPayload({})),
      packet(15, 0, 0, bumpPayload({})),
      packet(16, 1, 0, homArrayPayload({.entries = {facetEntry(0, 1)}})),
  };
  // Parallel to whole: entry i names the reader and the kind of packet i, so the two lists must
  // keep the same order.
  const char* const who[] = {
      "getAttrList: attribute list",         "getVertList: vertex list",  "getSimplePolys: simple polygon list",
      "getIndexPolys: indexed polygon list", "getLightList: light list",  "getCamera: camera",
      "getBumpCntPac: bump count",           "getFacetArray: facet array"};
  for (size_t i = 0; i < whole.size(); ++i) {
    const std::string bytes = packetFileBytes({whole[i]});
    // Keeps the header alone, 30 payload bytes more, or the file without its last 2 bytes. For a
    // camera that leaves 0, 30 and 162 of 164 payload bytes. A bump count file has just 8 + 12 =
    // 20 bytes, so the cut at 38 is skipped: substr would return it uncut and the read would
    // succeed.
    for (size_t keep : {size_t{8}, size_t{8 + 30}, bytes.size() - 2}) {
      if (keep >= bytes.size()) continue;
      SCOPED_TRACE(describePackets({whole[i]}) + " cut to " + std::to_string(keep));
      std::string err = errOf([&] { EXPECT_FALSE(readFirst(bytes.substr(0, keep))); });
      EXPECT_NE(err.find(std::string(who[i]) + " packet at offset 0 cannot be read whole\n"), std::string::npos) << err;
    }
  }
}

// A payload whose length says more than the file holds is refused before its array is made.
TEST_F(Damaged, ClaimsBeyondTheFileAllocateNothing) {
  // The product is 1879048192, and with the 74 bytes of head it still fits into the int32_t of
  // numBytes; a varSize of 8 would not. Header and counts therefore agree, and only the end of the
  // file can give the claim away.
  const int64_t size = 16384LL * 16384 * 7;
  FixturePacket p = packet(10, 0, 0, vertListPayload({.numVars = 16384, .numVerts = 16384, .varSize = 7}));
  p.numBytes = static_cast<int32_t>(74 + size);
  writeFile(dir.file("big.pac"), packetFileBytes({p}));
  PacketFilter* pf = newPacketFilter(dir.file("big.pac").c_str(), nullptr, nullptr);
  ASSERT_NE(pf, nullptr);
  // Taken after the filter is made, so what newPacketFilter allocated does not count against the
  // limit.
  highCnt = byteCnt;
  const int32_t before = byteCnt;
  std::string err = errOf([&] { EXPECT_EQ(filterPackets(pf, SCENE_ACTIONS, nullptr), 1); });
  freePacketFilter(pf);
  EXPECT_EQ(err, "getVertList: vertex list packet at offset 0 cannot be read whole\n");
  EXPECT_LT(highCnt - before, 65536);
}

// Vertex indices are checked against the vertex list the polygon list is bound to.
struct RangeCase {
  const char* name;
  FixturePacket pac;
  const char* err;
};

class VertexRanges : public SceneTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(VertexRanges, OutsideTheVertexList) {
  SceneBuilder b;
  std::vector<double> v;
  for (int i = 0; i < 4; ++i)
    for (double x : vertex6({float(i), 0, 0}, {0, 0, 1})) v.push_back(x);
  // The attribute packet takes 8 + 58 + 30 = 96 bytes and the vertex packet 8 + 74 + 4 * 24 = 178,
  // which puts the damaged one at offset 274.
  b.attrs({Shader{}}).verts({.values = v}).raw(GetParam().pac).raw(packet(40, 0, 0, "after"));
  Walk w = walk(b.bytes(), SCENE_ACTIONS);
  EXPECT_EQ(w.result, 1);
  // The polygon list follows packets of 96 and 178 bytes.
  EXPECT_EQ(w.err, std::string(GetParam().err));
  // No reader takes packet 40, so it would turn up in the output if the walk had reached it.
  EXPECT_TRUE(w.out.empty()) << "the walk went on after the damaged packet";
}

// A run has to start at 0 or later, have no negative count and end within the list: 3 vertices
// from 2 end at 5, past 4. Both negative cases add up to 0, so checking the sum alone would let
// them through. Indexed runs are measured against the vertex numbers, and each number against the
// vertices, where 4 of 4 is already outside.
INSTANTIATE_TEST_SUITE_P(
    Polygons, VertexRanges,
    testing::Values(
        RangeCase{"SimpleRunPastTheEnd", packet(11, 0, 0, simplePolysPayload({.polys = {{0, 0, 4, 0}, {1, 0, 3, 2}}})),
                  "getPLPac: damaged polygon list packet at offset 274: polygon 1 takes 3 vertices from 2, of 4\n"},
        RangeCase{"NegativeFirst", packet(11, 0, 0, simplePolysPayload({.polys = {{0, 0, 1, -1}}})),
                  "getPLPac: damaged polygon list packet at offset 274: polygon 0 takes 1 vertices from -1, of 4\n"},
        RangeCase{"NegativeCount", packet(11, 0, 0, simplePolysPayload({.polys = {{0, 0, -1, 1}}})),
                  "getPLPac: damaged polygon list packet at offset 274: polygon 0 takes -1 vertices from 1, of 4\n"},
        RangeCase{
            "IndexedRunPastTheNumbers",
            packet(12, 0, 0, indexPolysPayload({.polys = {{0, 0, 4, 0}}, .vertNums = {0, 1, 2}})),
            "getPLPac: damaged polygon list packet at offset 274: polygon 0 takes 4 vertex numbers from 0, of 3\n"},
        RangeCase{"VertexNumberOutside",
                  packet(12, 0, 0, indexPolysPayload({.polys = {{0, 0, 3, 0}}, .vertNums = {0, 4, 2}})),
                  "getPLPac: damaged polygon list packet at offset 274: vertex number 1 is 4, of 4 vertices\n"}),
    [](const testing::TestParamInfo<RangeCase>& i) { return std::string(i.param.name); });

}  // namespace
