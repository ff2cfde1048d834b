// Scenes whose attributes do not resolve: pacdump and pac2pic give the same verdict on each, the
// lookup's one message and exit code 52, and both take the scenes whose attributes do resolve.
// umbragen refuses them too: an index outside the list with its own message and code 35.
#include <sys/stat.h>

#include "tests/tools/pac2pic/Pac2picTest.h"

namespace pictest {
namespace {

// Two squares facing the viewer, with the given attribute indices, after the facet array (when
// there are entries) and the attribute list.
void squares(SceneBuilder& b, const std::vector<Desc>& attrs, int first, int second,
             const std::vector<std::string>& facets = {}) {
  std::vector<double> values;
  for (float x : {-200.0f, 200.0f}) {
    Face f = axisRect({x, 0, 1000}, {0, 0, -1}, 100, 100);
    f.corners.push_back(f.corners.front());
    for (const Vec3& p : f.corners) {
      auto v = vertex6(p, f.normal);
      values.insert(values.end(), v.begin(), v.end());
    }
  }
  if (!facets.empty()) b.facets({.entries = facets});
  b.attrs(attrs).verts({.values = values}).simple({.polys = {{0, first, 5, 0}, {1, second, 5, 5}}});
}

// A light list of one directional light whose attribute is attrIdx.
void light(SceneBuilder& b, const std::vector<Desc>& attrs, int attrIdx) {
  b.attrs(attrs).verts({.values = vertex6({0, 0, 0}, {0, 0, -1})}).lights({.lights = {{0, attrIdx, 0}}});
}

struct DamageCase {
  const char* name;
  void (*scene)(SceneBuilder& b);  // the damaged record is the last packet
  std::string message;             // empty: the attributes resolve
  int umbragenCode = 0;            // umbragen's own refusal and its message; 0: the lookup's, 52
  std::string umbragenMessage{};
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const std::string BAD_FACET = "getDescByIndex: bad facetArray link\n";

const DamageCase CASES[] = {
    // Polygons.
    {"polygon_beyond_the_list", [](SceneBuilder& b) { squares(b, {Shader{}}, 0, 1); },
     "getEntryByIndex: invalid attribute index (1)\n", 35,
     "shdcappl: polygon 1 has attribute index 1, not one of the 1 attributes of its list\n"},
    {"polygon_without_attribute", [](SceneBuilder& b) { squares(b, {Shader{}}, -1, 0); },
     "getEntryByIndex: invalid attribute index (-1)\n", 35,
     "shdcappl: polygon 0 has attribute index -1, not one of the 1 attributes of its list\n"},
    {"polygon_at_an_empty_entry", [](SceneBuilder& b) { squares(b, {Shader{}, Empty{}}, 0, 1); },
     "getDescByIndex: descriptor '1' is NULL!\n", 52, "getDescByIndex: descriptor '1' is NULL!\n"},
    // Links, before a shader and after one.
    {"link_beyond_the_list", [](SceneBuilder& b) { squares(b, {Table{.link = 3}, Shader{}}, 0, 1); },
     "getEntryByIndex: invalid attribute index (3)\n"},
    {"link_after_the_shader", [](SceneBuilder& b) { squares(b, {Shader{.link = 5}}, 0, 0); },
     "getEntryByIndex: invalid attribute index (5)\n"},
    {"link_to_a_facet_without_an_array", [](SceneBuilder& b) { squares(b, {Table{.link = -2}, Shader{}}, 1, 0); },
     BAD_FACET},
    // Facet entries.
    {"facet_index_without_an_array", [](SceneBuilder& b) { squares(b, {Shader{}}, -2, -2); }, BAD_FACET},
    {"facet_entry_beyond_the_array",
     [](SceneBuilder& b) { squares(b, {Shader{}}, -2, -3, {facetEntry(0, 1)}); }, BAD_FACET},
    {"facet_entries_in_a_loop",
     [](SceneBuilder& b) { squares(b, {Shader{}}, 0, -2, {facetEntry(-3, 1), facetEntry(-2, 1)}); }, BAD_FACET},
    {"facet_attribute_beyond_the_list",
     [](SceneBuilder& b) { squares(b, {Shader{}}, -2, 0, {facetEntry(4, 1)}); },
     "getEntryByIndex: invalid attribute index (4)\n"},
    // Lights, which pac2pic checks in every light list, the ones it does not use too.
    {"light_beyond_the_list",
     [](SceneBuilder& b) {
       squares(b, {Shader{}}, 0, 0);
       light(b, {LightAttr{}}, 3);
     },
     "getEntryByIndex: invalid attribute index (3)\n"},
    {"light_at_a_facet_index",
     [](SceneBuilder& b) {
       squares(b, {Shader{}}, 0, 0);
       light(b, {LightAttr{}}, -2);
     },
     BAD_FACET},
    {"light_link_beyond_the_list",
     [](SceneBuilder& b) {
       squares(b, {Shader{}}, 0, 0);
       light(b, {LightAttr{.link = 7}}, 0);
     },
     "getEntryByIndex: invalid attribute index (7)\n"},
    // Attributes that resolve: a shader through two facet entries, a table and its link; links
    // that go round in a loop; a light of no attribute.
    {"chains_through_facets_and_links",
     [](SceneBuilder& b) {
       squares(b, {Shader{}, Table{.link = 0}}, -3, 0, {facetEntry(1, 1), facetEntry(-2, 2)});
       light(b, {LightAttr{}}, -1);
     },
     ""},
    {"links_in_a_loop",
     [](SceneBuilder& b) {
       squares(b, {Table{.link = 1}, Table{.link = 0}}, 0, 1);
       light(b, {LightAttr{.link = 0}}, 0);
     },
     ""},
};

class Damage : public Pac2pic, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(Damage, PacdumpAndPac2picGiveTheSameVerdict) {
  const DamageCase& c = GetParam();
  SceneBuilder b;
  c.scene(b);
  b.write(file("in.pac"));
  RunResult dump = run("pacdump", {"in.pac"});
  RunResult draw = pac2pic({"in.pac", "out.pic"});
  if (c.message.empty()) {
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(dump.err, "");
    EXPECT_EQ(draw.exitCode, 0) << draw.err;
    EXPECT_EQ(draw.err, "");
    RunResult shade = run("umbragen", {"in.pac", "shadowed.pac"});
    EXPECT_EQ(shade.exitCode, 0) << shade.err;
    return;
  }
  // The damaged packet's line ends the listing.
  std::vector<FixturePacket> before(b.packets().begin(), b.packets().end() - 1);
  const std::string offset = std::to_string(packetFileBytes(before).size());
  EXPECT_EQ(dump.exitCode, 52);
  EXPECT_EQ(dump.err, c.message + "pacdump: damaged packet at offset " + offset + "\n");
  const std::string last = dump.out.substr(dump.out.rfind('\n', dump.out.size() - 2) + 1);
  EXPECT_EQ(last.substr(0, 8), std::string(8 - offset.size(), ' ') + offset) << last;
  EXPECT_EQ(last.substr(last.size() - 9), " damaged\n") << last;
  // The renderer refuses the scene once, before it makes a picture.
  EXPECT_EQ(draw.exitCode, 52);
  EXPECT_EQ(draw.err, c.message);
  struct stat st;
  EXPECT_NE(stat(file("out.pic").c_str(), &st), 0);
  // umbragen refuses it too, with its own message where it has one, and makes no output.
  RunResult shade = run("umbragen", {"in.pac", "shadowed.pac"});
  EXPECT_EQ(shade.exitCode, c.umbragenCode ? c.umbragenCode : 52);
  EXPECT_EQ(shade.err, c.umbragenCode ? c.umbragenMessage : c.message);
  EXPECT_NE(stat(file("shadowed.pac").c_str(), &st), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Damage, ::testing::ValuesIn(CASES), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pictest
