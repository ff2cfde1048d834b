// Attribute lists: lookups with facet indirection, duplication, compression and link
// renumbering, the type registry, and the current-list rules of readers and writers.
#include "tests/scene/SceneTest.h"

namespace {

// A list read from descriptors made by the fixture.
AttrList* listOf(const std::vector<Desc>& descs) {
  // PacketIn's constructor has already read the header, so getAttrList starts at the payload and
  // takes its length from the header. The stream closes on return, and callers pass the list to
  // hold().
  PacketIn in(packet(9, 0, 0, attrListPayload(descs)));
  return getAttrList(in.s, in.hdr.numBytes);
}

// Copies the whole descriptor by its own length, so zero bytes inside it survive and comparing two
// strings compares flags and links as well.
std::string bytesOf(const AttrDesc* d) {
  return std::string(reinterpret_cast<const char*>(d), static_cast<size_t>(descLength(d)));
}

// Each entry's descriptor bytes, "-" for an empty one.
std::vector<std::string> entries(const AttrList* al) {
  std::vector<std::string> out;
  for (int i = 0; i < al->numAttrs; ++i) out.push_back(al->entries[i].desc ? bytesOf(al->entries[i].desc) : "-");
  return out;
}

HomArray* facetsOf(const std::vector<std::string>& entries, int entrySize = 8) {
  PacketIn in(packet(16, 1, 0, homArrayPayload({.entrySize = entrySize, .entries = entries})));
  return getFacetArray(in.s, in.hdr.numBytes);
}

using AttrLists = SceneTest;

TEST_F(AttrLists, ReadingClearsTheSingleFlagAndLeavesEmptyEntriesEmpty) {
  // Flags 1 and 3 both carry the single bit: reading turns 1 into 0 and 3 into 2, so the other bit
  // of the light's flags must survive.
  auto al = hold(listOf({Shader{.flags = 1}, Empty{}, LightAttr{.flags = 3}}));
  ASSERT_TRUE(al);
  EXPECT_EQ(al->numAttrs, 3);
  EXPECT_EQ(descFlags(al->entries[0].desc), 0);
  EXPECT_EQ(al->entries[1].desc, nullptr);
  EXPECT_EQ(descFlags(al->entries[2].desc), 2);
  // A list just read counts the packet's bytes, including 10 for the empty entry; the duplicate
  // below counts 58 - 10 = 48.
  EXPECT_EQ(al->descBufLen, 30 + 10 + 18);
  EXPECT_EQ(lenDescBuf(al.get()), 58);

  auto dup = hold(dupAttrList(al.get()));
  EXPECT_EQ(entries(dup.get()), entries(al.get()));
  EXPECT_EQ(dup->descBufLen, 48);  // empty entries take no room in memory
  EXPECT_NE(dup->entries[0].desc, al->entries[0].desc);
}

TEST_F(AttrLists, DescriptorsByIndexThroughFacets) {
  auto al = hold(listOf({Shader{.shader = 1}, Shader{.shader = 2}, Empty{}, Shader{.shader = 4}}));
  // Index -2 means facet entry 0, -3 entry 1 and so on, that is, entry = -2 - index. Entry 0 links
  // to attribute 3, entry 1 back to entry 0, and entry 2 to attribute 2, which is empty.
  auto fa = hold(facetsOf({facetEntry(3, 1), facetEntry(-2, 1), facetEntry(2, 2)}));
  EXPECT_EQ(sdShader(getDescByIndex(al.get(), fa.get(), -2)), 4);
  EXPECT_EQ(sdShader(getDescByIndex(al.get(), fa.get(), -3)), 4);  // entry 1 -> entry 0 -> 3
  EXPECT_EQ(sdShader(getDescByIndex(al.get(), nullptr, 1)), 2);
  // Without a facet array a facet index is reported and gives null, while the bad indices below
  // end the program with code 52.
  EXPECT_EQ(errOf([&] { EXPECT_EQ(getDescByIndex(al.get(), nullptr, -2), nullptr); }),
            "getDescByIndex: bad facetArray link\n");

  // -1 is neither an attribute nor a facet index, since those start at -2. EXPECT_EXIT runs the
  // call in a child process, so the lists here stay usable after each exit.
  EXPECT_EXIT(getDescByIndex(al.get(), nullptr, -1), testing::ExitedWithCode(52),
              "^getEntryByIndex: invalid attribute index \\(-1\\)\n$");
  EXPECT_EXIT(getDescByIndex(al.get(), nullptr, 4), testing::ExitedWithCode(52), "invalid attribute index \\(4\\)");
  EXPECT_EXIT(getDescByIndex(al.get(), fa.get(), -4), testing::ExitedWithCode(52),
              "^getDescByIndex: descriptor '2' is NULL!\n$");
  // Facet entries outside the array, and facet links in a loop.
  EXPECT_EXIT(getDescByIndex(al.get(), fa.get(), -5), testing::ExitedWithCode(52), "bad facetArray link");
  // Entry 0 links to entry 1 and entry 1 back to entry 0, so the lookup has to give up by itself
  // instead of following links forever.
  auto loop = hold(facetsOf({facetEntry(-3, 1), facetEntry(-2, 1)}));
  EXPECT_EXIT(getDescByIndex(al.get(), loop.get(), -2), testing::ExitedWithCode(52), "bad facetArray link");
}

struct CompressCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::vector<Desc> descs;
  // One mark for each descriptor, nonzero to keep it; the test passes null for an empty vector,
  // and then every attribute is kept.
  std::vector<uint8_t> keep;       // empty: no marks
  std::vector<int16_t> map;        // -1 for dropped attributes
  std::vector<std::string> after;  // the compressed list's descriptors
  bool same;                       // the list itself comes back
};

std::vector<CompressCase> compressCases() {
  const Shader a{.shader = 1}, b{.shader = 2}, c{.shader = 3};
  const std::string da = descBytes(a), db = descBytes(b), dc = descBytes(c);
  // Links follow the map: in DroppedAndLinkRenumbered old attribute 2 becomes 1, so link 2 turns
  // into 1. A link to a dropped attribute becomes -1, while 9, outside the list, and -3, a facet
  // index, stay as they are. Descriptors that differ only in their link are not merged, nor are
  // empty entries.
  return {
      {"Merged", {a, b, a}, {}, {0, 1, 0}, {da, db}, false},
      {"DroppedAndLinkRenumbered",
       {Shader{.shader = 1, .link = 2}, b, Shader{.shader = 3, .link = 0}},
       {1, 0, 1},
       {0, -1, 1},
       {descBytes(Shader{.shader = 1, .link = 1}), descBytes(Shader{.shader = 3, .link = 0})},
       false},
      {"LinkMakesDifferent",
       {Shader{.link = 1}, Shader{.link = 0}},
       {},
       {0, 1},
       {descBytes(Shader{.link = 1}), descBytes(Shader{.link = 0})},
       true},
      {"LinkToDroppedAndOutside",
       {Shader{.link = 1}, b, Table{.name = "t", .link = 9}, LightAttr{.link = -3}},
       {1, 0, 1, 1},
       {0, -1, 1, 2},
       {descBytes(Shader{.link = -1}), descBytes(Table{.name = "t", .link = 9}), descBytes(LightAttr{.link = -3})},
       false},
      {"AllDistinct", {a, b, c}, {1, 1, 1}, {0, 1, 2}, {da, db, dc}, true},
      {"EmptyKeptApart", {Empty{}, Empty{}, a, a}, {}, {0, 1, 2, 2}, {"-", "-", da}, false},
      {"NothingKept", {a, b}, {0, 0}, {-1, -1}, {}, false},
  };
}

class Compress : public SceneTest, public testing::WithParamInterface<CompressCase> {};

TEST_P(Compress, MapsAndLinks) {
  const CompressCase& c = GetParam();
  auto al = hold(listOf(c.descs));
  // No case expects 99, so a map element that compressAL leaves unwritten fails the comparison.
  std::vector<int16_t> map(c.descs.size(), 99);
  auto out = hold(compressAL(al.get(), c.keep.empty() ? nullptr : c.keep.data(), map.data()));
  // The same list comes back only when nothing was dropped or merged; both holders then refer to
  // one record.
  EXPECT_EQ(out.get() == al.get(), c.same);
  EXPECT_EQ(map, c.map);
  EXPECT_EQ(entries(out.get()), c.after);
  if (!c.same) {
    EXPECT_EQ(out->descBufLen, 0);  // until it is written
    for (int i = 0; i < out->numAttrs; ++i) {
      if (out->entries[i].desc) {
        EXPECT_EQ(descFlags(out->entries[i].desc) & DESC_SINGLE, 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AttrLists, Compress, testing::ValuesIn(compressCases()),
                         [](const testing::TestParamInfo<CompressCase>& i) { return std::string(i.param.name); });

TEST_F(AttrLists, CompressMergesSinglyAllocatedDescriptors) {
  // Descriptors made in memory carry DESC_SINGLE, which is part of their bytes.
  auto al = hold(newAttrList(3, 0, 0));
  // Entries 0 and 2 are made alike, so the third must map to new attribute 0 even though each has
  // its own allocation.
  al->entries[0].desc = getDefaultSD(3);
  al->entries[1].desc = getDefaultSD(2);
  al->entries[2].desc = getDefaultSD(3);
  int16_t map[3];
  auto out = hold(compressAL(al.get(), nullptr, map));
  EXPECT_EQ(out->numAttrs, 2);
  EXPECT_EQ(map[2], 0);
  EXPECT_EQ(errOf([] { EXPECT_EQ(compressAL(nullptr, nullptr, nullptr), nullptr); }), "compressAL: NULL AttrList!\n");
}

TEST_F(AttrLists, Registry) {
  initAttrTypes();
  addAttrType(2, 0, aToShaderDesc, shaderDescToA);
  addAttrType(4, 7, aToTableDesc, tableDescToA);
  // A second registration of type 2 must hide the first without disturbing type 4.
  addAttrType(2, 1, aToUniformSD, uniformSDToA);
  EXPECT_EQ(getAttrTypeDesc(2)->aToDesc, aToUniformSD);  // the newest registration wins
  EXPECT_EQ(getAttrTypeDesc(4)->number, 7);
  EXPECT_EXIT(getAttrTypeDesc(3), testing::ExitedWithCode(52),
              "^getAttrType: Attribute type \\(3\\) not supported!\n$");
  EXPECT_EQ(errOf([] { noMethod("putDesc", 9); }), "putDesc: no method found for type (9)\n");
  // Once the registry is freed, a type that was found above is refused like one never registered.
  freeAttrTypes();
  EXPECT_EXIT(getAttrTypeDesc(2), testing::ExitedWithCode(52), "not supported");
}

TEST_F(AttrLists, Constructors) {
  EXPECT_EQ(errOf([] { EXPECT_EQ(newAttrList(-1, 0, 0), nullptr); }), "newAttrList: numAttrs < 0\n");
  // 32767 is also the largest attribute number that the int16_t map of compressAL can hold.
  EXPECT_EQ(errOf([] { EXPECT_EQ(newAttrList(32768, 0, 0), nullptr); }), "newAttrList: numAttrs > 32767 (32768)\n");
  auto none = hold(newAttrList(0, 0, 0));
  EXPECT_EQ(none->entries, nullptr);
  // Gives the message and null, whereas getDescByIndex goes on to exit with 52 for an index
  // outside the list.
  EXPECT_EQ(errOf([&] { EXPECT_EQ(getEntryByIndex(none.get(), 0), nullptr); }),
            "getEntryByIndex: invalid attribute index (0)\n");
}

// The writer side's rule, for attribute and vertex lists alike.
struct WriteRule {
  const char* name;
  bool all;
  std::vector<int> lists;  // which of two lists each call writes
  // Packets expected of each kind; the test doubles it because every call writes an attribute list
  // and a vertex list.
  size_t packets;
};

class LastWrittenRule : public SceneTest, public testing::WithParamInterface<WriteRule> {};

TEST_P(LastWrittenRule, WritesOnceOrBeforeEachUser) {
  const WriteRule& r = GetParam();
  auto a0 = hold(newAttrList(0, 0, 0)), a1 = hold(newAttrList(1, 0, 0));
  auto v0 = hold(newVertList(0, 6, 4, 2, 0)), v1 = hold(newVertList(1, 6, 4, 2, 0));
  // v1's one vertex has six floats, set here because they are written out; v0 has no vertices to
  // fill.
  for (int k = 0; k < 6; ++k) vertFloats(v1.get())[k] = 0;
  PacketOut out;
  if (r.all) {
    putAllAL();
    putAllVL();
  } else {
    initPutAL();
    initPutVL();
  }
  // Only the last written list is remembered: 0, 0 gives one packet, but 0, 1, 0 gives three,
  // because list 0 is no longer the last when it returns.
  for (int which : r.lists) {
    EXPECT_EQ(putALPac(out.s, which ? a1.get() : a0.get(), 0), 0);
    EXPECT_EQ(putVLPac(out.s, which ? v1.get() : v0.get(), 0), 0);
  }
  EXPECT_EQ(out.packets().size(), 2 * r.packets);
  // The last-written slot holds a reference until it is let go.
  EXPECT_EQ(a0->refKnt, !r.all && r.lists.back() == 0 ? 2 : 1);
  freePutAL();
  freePutVL();
  EXPECT_EQ(a0->refKnt, 1);
}

INSTANTIATE_TEST_SUITE_P(AttrLists, LastWrittenRule,
                         testing::Values(WriteRule{"SameTwice", false, {0, 0}, 1},
                                         WriteRule{"OtherBetween", false, {0, 1, 0}, 3},
                                         WriteRule{"WriteAll", true, {0, 0, 0}, 3}),
                         [](const testing::TestParamInfo<WriteRule>& i) { return std::string(i.param.name); });

// Reading: the current list is released before each list packet; a vertex list that cannot be
// read leaves the one before current.
int seen = 0;
// Counts the call and returns 0 for success; both callbacks share the counter.
int countAL(AttrList*, Stream*, PacketHeader*, void*) { return ++seen, 0; }
int countVL(VertList*, Stream*, PacketHeader*, void*) { return ++seen, 0; }

TEST_F(AttrLists, CurrentListsAcrossAFailedRead) {
  SceneBuilder b;
  b.attrs({Shader{}}).verts({.numVars = 6, .values = vertex6({1, 2, 3}, {0, 0, 1})});
  // Cutting the payload short makes this read fail after a good list of each kind has become
  // current.
  b.attrs({Shader{}}).last().payload.resize(20);
  b.verts({}).last().payload.resize(20);
  PacketIn in(b.bytes());
  seen = 0;
  initGetAL(countAL);
  initGetVL(countVL);
  EXPECT_EQ(getALPac(in.s, nullptr, &in.hdr, nullptr), 0);
  ASSERT_TRUE(in.next());
  EXPECT_EQ(getVLPac(in.s, nullptr, &in.hdr, nullptr), 0);
  EXPECT_EQ(seen, 2);
  // Kept to check below that the very same record is still current after the failed reads.
  VertList* vl = getCurrVL();
  ASSERT_NE(getCurrAL(), nullptr);
  ASSERT_TRUE(in.next());
  errOf([&] { EXPECT_EQ(getALPac(in.s, nullptr, &in.hdr, nullptr), 1); });
  // The old list was let go before the read failed, so no attribute list is current, unlike the
  // vertex side.
  EXPECT_EQ(getCurrAL(), nullptr);
  // The stream has failed: the vertex list cannot be read either, and the old one stays.
  errOf([&] { EXPECT_EQ(getVLPac(in.s, nullptr, &in.hdr, nullptr), 1); });
  EXPECT_EQ(getCurrVL(), vl);
  // Still 2, so neither failed read reached its callback.
  EXPECT_EQ(seen, 2);
}

}  // namespace
