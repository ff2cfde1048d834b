// Polygon lists and facet arrays: binding to the current lists, the facet array's hand-over,
// and the compression of the attributes and facets a list uses.
#include "tests/scene/SceneTest.h"

namespace {

// Four vertices of six values each, the corners of a unit square, with the same second triple (0,
// 0, 1).
const std::vector<double> QUAD = [] {
  std::vector<double> v;
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}})
    for (double x : vertex6(p, {0, 0, 1})) v.push_back(x);
  return v;
}();

// What the polygon list handler saw.
struct Seen {
  std::vector<HomArray*> facets;
  std::vector<int> numPolys;
};
int keepNothing(PolyList* pl, Stream*, PacketHeader*, void* arg) {
  // The handler owns the list it is given, and the holder lets it go on return. The facet array
  // pointers kept in Seen may dangle after that, so tests may compare them with null but not
  // follow them.
  ObjHolder<PolyList> hold(pl);
  Seen* s = static_cast<Seen*>(arg);
  s->facets.push_back(pl->facetArray);
  s->numPolys.push_back(pl->numPolys);
  return 0;
}

using PolyLists = SceneTest;

TEST_F(PolyLists, BoundToTheCurrentListsAndTheFacetArrayReadSinceTheLastOne) {
  SceneBuilder b;
  b.facets({.entries = {facetEntry(0, 1)}}).attrs({Shader{}}).verts({.values = QUAD});
  // The simple list comes first after the facet array and takes it over; its index -2 means facet
  // entry 0. The indexed list then finds no array, and getCurrFA() is null after the walk.
  b.simple({.polys = {{0, -2, 4, 0}}}).indexed({.polys = {{0, 0, 3, 0}, {1, 0, 2, 1}}, .vertNums = {3, 2, 1}});
  Seen seen;
  initGetPL(keepNothing);
  Walk w = walk(b.bytes(), SCENE_ACTIONS, &seen);
  EXPECT_EQ(w.result, 0) << w.err;
  EXPECT_EQ(w.err, "");
  ASSERT_EQ(seen.facets.size(), 2u);
  EXPECT_NE(seen.facets[0], nullptr);
  EXPECT_EQ(seen.facets[1], nullptr);
  EXPECT_EQ(seen.numPolys, (std::vector<int>{1, 2}));
  EXPECT_EQ(getCurrFA(), nullptr);
  EXPECT_TRUE(w.out.empty());  // every packet was taken by a reader
}

TEST_F(PolyLists, NoHandlerLetsTheListGo) {
  SceneBuilder b;
  b.attrs({Shader{}}).verts({.values = QUAD}).simple({.polys = {{0, 0, 4, 0}}});
  initGetPL(nullptr);
  EXPECT_EQ(walk(b.bytes(), SCENE_ACTIONS).result, 0);
}

TEST_F(PolyLists, BindingNeedsBothLists) {
  SceneBuilder none, noVerts;
  // none lacks both lists, yet the message names the attribute list, because that one is checked
  // first. noVerts has an attribute list without entries, which is enough to get as far as the
  // vertex check.
  none.simple({});
  noVerts.attrs({}).indexed({});
  initGetPL(keepNothing);
  Seen seen;
  Walk w = walk(none.bytes(), SCENE_ACTIONS, &seen);
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.err, "bindListsToPL: NULL attribute list\n");
  w = walk(noVerts.bytes(), SCENE_ACTIONS, &seen);
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.err, "bindListsToPL: NULL vertex list\n");
  EXPECT_TRUE(seen.numPolys.empty());
}

TEST_F(PolyLists, OtherMajorsAreSkipped) {
  PacketIn in(packet(9, 0, 0, "abc"));
  EXPECT_EQ(errOf([&] { EXPECT_EQ(getPLPac(in.s, nullptr, &in.hdr, nullptr), 0); }),
            "getPLPac: WARNING bad major type (9)\n");
  EXPECT_EQ(in.s->bufCnt, 1);  // the payload and the pad byte: only the pad byte is left
}

TEST_F(PolyLists, Constructors) {
  EXPECT_EQ(errOf([] { EXPECT_EQ(newSimplePolys(-1, 0, 0), nullptr); }), "newSimplePolys: illegal numPolys (-1)\n");
  EXPECT_EQ(errOf([] { EXPECT_EQ(newIndexPolys(-2, 0, 0, 0), nullptr); }), "newIndexPolys: illegal numPolys (-2)\n");
  EXPECT_EQ(errOf([] { EXPECT_EQ(newIndexPolys(0, -3, 0, 0), nullptr); }), "newIndexPolys: illegal numVertNums (-3)\n");
  // Zero is a legal count and gives a list whose arrays are null, so code that walks them must go
  // by the counts.
  auto pl = hold(newIndexPolys(0, 0, 5, 6));
  EXPECT_EQ(pl->polys, nullptr);
  EXPECT_EQ(pl->vertNums, nullptr);
  EXPECT_EQ(pl->auxCount, 5);
  EXPECT_EQ(pl->flags, 6);
  EXPECT_EQ(pl->type, PL_INDEXED);
}

// A polygon list over read attribute and facet lists, its polygons using the given indices.
class Compression : public SceneTest {
 protected:
  // The holders are members and would otherwise let go only in the fixture's destructor, after
  // SceneTest::TearDown() has run.
  void TearDown() override {
    pl.reset();
    vl.reset();
    fa.reset();
    al.reset();
    SceneTest::TearDown();
  }
  // Can be called again within a test, since reset replaces the objects of the call before. fa is
  // the exception: without facetEntries it keeps an earlier array, which would be bound to the new
  // list. The ASSERT at the end only leaves make, not the test that called it.
  void make(const std::vector<Desc>& descs, const std::vector<int>& attrIdx,
            const std::vector<std::string>& facetEntries = {}) {
    PacketIn in(packet(9, 0, 0, attrListPayload(descs)));
    al.reset(getAttrList(in.s, in.hdr.numBytes));
    if (!facetEntries.empty()) {
      PacketIn f(packet(16, 1, 0, homArrayPayload({.entries = facetEntries})));
      fa.reset(getFacetArray(f.s, f.hdr.numBytes));
    }
    vl.reset(newVertList(0, 6, 4, VL_FLOAT, 0));
    pl.reset(newSimplePolys(static_cast<int>(attrIdx.size()), 0, 0));
    for (size_t i = 0; i < attrIdx.size(); ++i) pl->polys[i] = PolyDesc{0, static_cast<int16_t>(attrIdx[i]), 0, 0};
    ASSERT_EQ(bindListsToPL(pl.get(), al.get(), vl.get(), fa.get()), 0);
  }
  std::vector<int> polyAttrs() const {
    std::vector<int> v;
    for (int i = 0; i < pl->numPolys; ++i) v.push_back(pl->polys[i].attrIdx);
    return v;
  }
  std::vector<int> shaders() const {
    std::vector<int> v;
    for (int i = 0; i < pl->attrList->numAttrs; ++i) v.push_back(sdShader(pl->attrList->entries[i].desc));
    return v;
  }
  // Needs a list with a facet array; the pointer is followed without a check.
  std::vector<int> facetAttrs() const {
    std::vector<int> v;
    for (int k = 0; k < pl->facetArray->count; ++k) v.push_back(facetAttrIdx(HAEntryPtr(pl->facetArray, k)));
    return v;
  }

  ObjHolder<AttrList> al;
  ObjHolder<HomArray> fa;
  ObjHolder<VertList> vl;
  ObjHolder<SimplePolys> pl;
};

TEST_F(Compression, KeepsWhatPolygonsAndLinksReach) {
  // Polygons use 0 and 2, and 2 links to 1, so nothing can go and the same list object stays
  // bound.
  make({Shader{.shader = 1}, Shader{.shader = 2}, Shader{.shader = 3, .link = 1}}, {0, 2});
  ASSERT_EQ(compressPLAL(pl.get(), 1), 0);
  EXPECT_EQ(pl->attrList, al.get());  // all three are used
  // Now nothing reaches attribute 1. Attribute 2 moves down to 1, and the polygon indices 0, 2, 2
  // become 0, 1, 1 in a new list.
  make({Shader{.shader = 1}, Shader{.shader = 2}, Shader{.shader = 3}}, {0, 2, 2});
  ASSERT_EQ(compressPLAL(pl.get(), 1), 0);
  EXPECT_EQ(shaders(), (std::vector<int>{1, 3}));
  EXPECT_EQ(polyAttrs(), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(al->refKnt, 1);  // the old list was let go by the polygon list
}

TEST_F(Compression, WithoutMarksEverythingStaysAndDuplicatesMerge) {
  // With 0 as the second argument, attribute 1 stays although no polygon uses it. Attribute 2
  // equals attribute 0 and merges into it, so the polygon's index 2 becomes 0.
  make({Shader{.shader = 1}, Shader{.shader = 2}, Shader{.shader = 1}}, {2});
  ASSERT_EQ(compressPLAL(pl.get(), 0), 0);
  EXPECT_EQ(shaders(), (std::vector<int>{1, 2}));
  EXPECT_EQ(polyAttrs(), (std::vector<int>{0}));
}

TEST_F(Compression, LinksInALoopEnd) {
  // Attributes 0 and 1 link to each other, so following the links has to stop at one already
  // marked. Attribute 2 is not reached and goes.
  make({Shader{.shader = 1, .link = 1}, Shader{.shader = 2, .link = 0}, Shader{.shader = 3}}, {0, 1});
  ASSERT_EQ(compressPLAL(pl.get(), 1), 0);
  EXPECT_EQ(shaders(), (std::vector<int>{1, 2}));
}

TEST_F(Compression, FacetEntriesFollowTheirAttributes) {
  // Entry 0 is unused; entry 1 leads to attribute 2, entry 2 to entry 1.
  make({Shader{.shader = 1}, Shader{.shader = 2}, Shader{.shader = 3}}, {-3, -4, 0},
       {facetEntry(1, 1), facetEntry(2, 1), facetEntry(-3, 2)});
  // An index i of -2 or below means facet entry -2 - i, so -3 is entry 1 and -4 is entry 2.
  // Attribute 1 and entry 0 go: attribute 2 becomes 1, entries 1 and 2 become 0 and 1, and the
  // polygons' -3 and -4 become -2 and -3.
  ASSERT_EQ(compressPLAL(pl.get(), 1), 0);
  EXPECT_EQ(shaders(), (std::vector<int>{1, 3}));
  EXPECT_EQ(facetAttrs(), (std::vector<int>{1, -2}));
  EXPECT_EQ(polyAttrs(), (std::vector<int>{-2, -3, 0}));
  // Resolves in steps: -3 is entry 1, which holds -2 for entry 0, which holds attribute 1, the
  // shader 3.
  EXPECT_EQ(sdShader(getDescByIndex(pl->attrList, pl->facetArray, -3)), 3);
}

TEST_F(Compression, DescriptorLinksIntoTheFacetArrayFollowToo) {
  // Every attribute is used, so the list is the shared one: it is copied, not changed.
  make({Shader{.shader = 1, .link = -3}, Shader{.shader = 2}, Shader{.shader = 3}}, {0, 1},
       {facetEntry(1, 1), facetEntry(2, 1)});
  // Link -3 leads through entry 1 to attribute 2. Entry 0 is unused, so entry 1 moves to 0 and the
  // link must become -2. al still holds the old list, whose descriptor has to keep its -3.
  ASSERT_EQ(compressPLAL(pl.get(), 1), 0);
  EXPECT_NE(pl->attrList, al.get());
  EXPECT_EQ(descLink(al->entries[0].desc), -3);
  EXPECT_EQ(descLink(pl->attrList->entries[0].desc), -2);
  EXPECT_EQ(facetAttrs(), (std::vector<int>{2}));
}

TEST_F(Compression, BadIndices) {
  // Index -2 asks for facet entry 0, but no facet array is bound. This and an index past the
  // attribute list end the program, while an unknown list type further down only returns 1.
  make({Shader{}}, {-2});
  EXPECT_EXIT(compressPLAL(pl.get(), 1), testing::ExitedWithCode(52), "^compressPLAL: bad facetArray link \\(-2\\)\n$");
  make({Shader{}}, {1});
  EXPECT_EXIT(compressPLAL(pl.get(), 1), testing::ExitedWithCode(52), "invalid attribute index \\(1\\)");
  // Without marks nothing is looked up: an index outside the list keeps its number.
  make({Shader{}, Shader{}}, {5, 1});
  ASSERT_EQ(compressPLAL(pl.get(), 0), 0);
  EXPECT_EQ(polyAttrs(), (std::vector<int>{5, 0}));
  pl->type = 5;
  EXPECT_EQ(errOf([&] { EXPECT_EQ(compressPLAL(pl.get(), 1), 1); }), "compressPLAL: Bad PolyList type (5)\n");
}

// An empty keep is passed as a null pointer and keeps the entries; otherwise a 0 drops that entry.
// map gives the new index for each old one, or -1 for a dropped entry.
struct FacetCase {
  const char* name;
  int entrySize;
  std::vector<std::string> entries;
  std::vector<uint8_t> keep;
  std::vector<int16_t> map;
  std::vector<int> attrs;  // the compressed array's attribute indices
};

class CompressFacets : public SceneTest, public testing::WithParamInterface<FacetCase> {};

TEST_P(CompressFacets, EqualEntriesMerge) {
  const FacetCase& c = GetParam();
  PacketIn in(packet(16, 1, 0, homArrayPayload({.entrySize = c.entrySize, .entries = c.entries, .flags = 9})));
  auto fa = hold(getFacetArray(in.s, in.hdr.numBytes));
  // Filled with 99, which no case expects, so an element compressFA fails to write shows up.
  std::vector<int16_t> map(c.entries.size(), 99);
  auto out = hold(compressFA(fa.get(), c.keep.empty() ? nullptr : c.keep.data(), map.data()));
  EXPECT_EQ(map, c.map);
  std::vector<int> attrs;
  for (int k = 0; k < out->count; ++k) attrs.push_back(facetAttrIdx(HAEntryPtr(out.get(), k)));
  EXPECT_EQ(attrs, c.attrs);
  // If nothing goes, the array passed in may come back itself, with its flags 9. A new array has
  // type 1 and flags 0.
  if (out.get() != fa.get()) {
    EXPECT_EQ(out->type, 1);
    EXPECT_EQ(out->flags, 0);
  }
}

// Entries have a head of 4 bytes, the attribute index and the kind. Kind 1 compares 8 bytes, so
// data differing after "abcd" merges; kind 2 compares 18, the head and 14 bytes of data. Other
// kinds, and entries of 6 bytes, too short for the 8, compare whole. In LinksFollow entry 0 is
// dropped: -4 meant entry 2, now entry 1, and becomes -3, while -2 meant the dropped entry and
// becomes -1.
INSTANTIATE_TEST_SUITE_P(
    Facets, CompressFacets,
    testing::Values(
        FacetCase{
            "Kind1ComparesEightBytes", 12, {facetEntry(0, 1, "abcdXY"), facetEntry(0, 1, "abcdZW")}, {}, {0, 0}, {0}},
        FacetCase{
            "Kind1DiffersInside", 12, {facetEntry(0, 1, "abcdXY"), facetEntry(0, 1, "abcXXY")}, {}, {0, 1}, {0, 0}},
        FacetCase{"Kind2ComparesEighteen",
                  24,
                  {facetEntry(1, 2, std::string(14, 'a') + "xx"), facetEntry(1, 2, std::string(14, 'a') + "yy"),
                   facetEntry(1, 2, std::string(13, 'a') + "b")},
                  {},
                  {0, 0, 1},
                  {1, 1}},
        FacetCase{"OtherKindsWhole",
                  8,
                  {facetEntry(0, 5, "ab"), facetEntry(0, 5, "ac"), facetEntry(0, 5, "ab")},
                  {},
                  {0, 1, 0},
                  {0, 0}},
        FacetCase{"ShortEntriesWhole", 6, {facetEntry(0, 1, "ab"), facetEntry(0, 1, "ab")}, {}, {0, 0}, {0}},
        FacetCase{"LinksFollow",
                  8,
                  {facetEntry(3, 1), facetEntry(4, 1), facetEntry(-4, 1), facetEntry(-2, 1)},
                  {0, 1, 1, 1},
                  {-1, 0, 1, 2},
                  {4, -3, -1}},
        FacetCase{"NothingGoes", 8, {facetEntry(0, 1), facetEntry(1, 1)}, {1, 1}, {0, 1}, {0, 1}}),
    [](const testing::TestParamInfo<FacetCase>& i) { return std::string(i.param.name); });

}  // namespace
