// Writes the seed corpora of the fuzz targets, made with the test fixture helpers: one small
// input per image format and byte order, PNG colour type and depth, packet kind, and text file
// feature. Usage: fuzz_mkseeds <corpus directory>; one subdirectory per target.
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/harness/Targets.h"
#include "tests/support/ImageFixture.h"
#include "tests/support/PacketFixture.h"
#include "tests/support/SceneBuilder.h"
#include "tests/tools/png/PngTestFiles.h"

namespace {

// The corpus directory. main sets it before the first call of seed, which builds every path below
// it.
std::string root;

// Writes one seed as root/target/name, replacing a file of that name. The result of mkdir is
// ignored because the directory is already there from a target's second seed on; a directory that
// could not be made shows up as a failing fopen. A seed that cannot be written ends the program
// with status 1, and the seeds written before it stay.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  std::string dir = root + "/" + target;
  mkdir(dir.c_str(), 0755);
  std::string path = dir + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    fprintf(stderr, "fuzz_mkseeds: cannot write %s\n", path.c_str());
    exit(1);
  }
  fclose(f);
}

// fuzzSceneWalk splits its input at this separator, so a seed that joins parts with it carries
// several files, or a file and a text. The order of the parts tells the target what each one is.
const std::string SEP(fuzzh::FILE_SEP);

// A few colours in a pattern with runs, so every encoding has runs and changes to store.
std::vector<FixPixel> pattern(int w, int h) {
  static const uint32_t cols[] = {0xFF000080, 0x00FF00FF, 0x0000FFFF, 0x80808000};
  std::vector<FixPixel> px;
  // The colour changes after two pixels and each row starts one colour later: at width 6, row 0
  // takes colours 0 0 1 1 2 2 and row 1 takes 1 1 2 2 3 3.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.push_back(fixPx(cols[(x / 2 + y) % 4]));
  return px;
}

// The last entry repeats the colour of the first, so two different map indices, 0 and 4, stand for
// the same pixel value.
std::vector<FixPixel> mapEntries() {
  return {fixPx(0xFF000080), fixPx(0x00FF00FF), fixPx(0x0000FFFF), fixPx(0x80808000),
          fixPx(0xFF000080)};
}

// Makes each format once in each byte order. Every image starts as 6 by 3 pixels with the same
// colour map; the branches then replace the size, the pixels or the runs where a format needs
// something else, so a new format without a branch gets the plain pattern.
void nativeSeeds() {
  struct F {
    const char* name;
    int format;
  };
  const F formats[] = {{"rgba8", fixfmt::RGBA8PIX}, {"run6", fixfmt::RUN6},
                       {"run2", fixfmt::RUN2},      {"run2map", fixfmt::RUN2MAP},
                       {"cmap", fixfmt::COLORMAP},  {"txr", fixfmt::TXRMAP},
                       {"mip", fixfmt::MIPMAP},     {"onedrgba8", fixfmt::ONEDRGBA8},
                       {"onedbyte", fixfmt::ONEDBYTE}, {"miptxtr", fixfmt::MIPMAP_TXTR}};
  for (bool swapped : {false, true}) {
    for (const F& f : formats) {
      NativeDesc s;
      s.format = f.format;
      s.swapped = swapped;
      s.label = "seed";
      s.date = "Sep  2 14:05:09 1992";
      s.width = 6;
      s.height = 3;
      s.cmap = mapEntries();
      std::string extra;
      // A colour map file has no picture: the size is zero, the pixels stay empty and only the map
      // entries set above remain.
      if (f.format == fixfmt::COLORMAP) {
        s.width = s.height = 0;
      } else if (f.format == fixfmt::MIPMAP || f.format == fixfmt::MIPMAP_TXTR) {
        s.width = 8;
        s.height = 4;
        // Each level is its width, height and byte offset at four bytes a pixel: 8 x 4 x 4 = 128,
        // then 4 x 2 x 4 = 32 more gives 160, and 2 x 1 x 4 = 8 more gives 168. A change of one
        // size moves every offset after it.
        s.mipLevels = {{8, 4, 0}, {4, 2, 128}, {2, 1, 160}, {1, 1, 168}};
        s.pixels = pattern(8, 4);
        // The smaller levels are appended in the order of mipLevels, without gaps, because the
        // offsets above count on that.
        for (auto& p : pattern(4, 2)) s.pixels.push_back(p);
        for (auto& p : pattern(2, 1)) s.pixels.push_back(p);
        for (auto& p : pattern(1, 1)) s.pixels.push_back(p);
      } else if (f.format == fixfmt::ONEDBYTE) {
        // All four channels are equal, so a pixel can be stored as one byte. The value rises by 40
        // every four pixels, from 0 to 160 at pixels 16 and 17, and since a row has 6 pixels the
        // steps do not line up with the rows.
        for (int i = 0; i < 18; ++i) s.pixels.push_back(FixPixel{uint8_t(i / 4 * 40), uint8_t(i / 4 * 40), uint8_t(i / 4 * 40), uint8_t(i / 4 * 40)});
      } else {
        s.pixels = pattern(6, 3);
      }
      if (f.format == fixfmt::RUN2 || f.format == fixfmt::RUN2MAP) {
        s.pixels.clear();
        // Each run is a length and a map index, and the lengths of a row must add up to the width:
        // 2 + 3 + 1, 6, and 1 + 5. The index 4 is the last entry of the map.
        s.mapRuns = {{{2, 0}, {3, 1}, {1, 4}}, {{6, 2}}, {{1, 3}, {5, 0}}};
      }
      if (f.format == fixfmt::RUN2) {
        // This image names its colour map as a separate file, so the map follows as the second
        // part of the seed, written in the same byte order as the image.
        s.cmapname = "map.pic";
        extra = SEP + makeColorMapFile(mapEntries(), swapped);
      }
      if (f.format == fixfmt::RUN6) {
        s.pixels.clear();
        // Here too each row adds up to 6. The first row holds the same colour in two neighbouring
        // runs, 2 and 1, which a writer that joins equal pixels would store as one run of 3.
        s.runs = {{{fixPx(0xFF000080), 2}, {fixPx(0xFF000080), 1}, {fixPx(0x00FF00FF), 3}},
                  {{fixPx(0x0000FFFF), 6}},
                  {{fixPx(0x80808000), 4}, {fixPx(0x0000FFFF), 2}}};
      }
      seed("native", std::string(f.name) + (swapped ? "-swapped" : ""), makeNativeImage(s) + extra);
    }
  }
}

void pixSeeds() {
  seed("pix", "3x2", makePixImage(pattern(3, 2)));
  seed("pix", "runs", makePixImage(pattern(64, 2)));
  // Two bytes follow the five pixels, so the data does not end where the picture does.
  seed("pix", "partial", makePixImage(pattern(5, 1)) + "ab");
}

void pngSeeds() {
  struct P {
    int type, depth;
    const char* name;
  };
  const P kinds[] = {{PNG_COLOR_TYPE_GRAY, 1, "gray1"},       {PNG_COLOR_TYPE_GRAY, 2, "gray2"},
                     {PNG_COLOR_TYPE_GRAY, 4, "gray4"},       {PNG_COLOR_TYPE_GRAY, 8, "gray8"},
                     {PNG_COLOR_TYPE_GRAY, 16, "gray16"},     {PNG_COLOR_TYPE_RGB, 8, "rgb8"},
                     {PNG_COLOR_TYPE_RGB, 16, "rgb16"},       {PNG_COLOR_TYPE_PALETTE, 1, "pal1"},
                     {PNG_COLOR_TYPE_PALETTE, 2, "pal2"},     {PNG_COLOR_TYPE_PALETTE, 4, "pal4"},
                     {PNG_COLOR_TYPE_PALETTE, 8, "pal8"},     {PNG_COLOR_TYPE_GRAY_ALPHA, 8, "ga8"},
                     {PNG_COLOR_TYPE_GRAY_ALPHA, 16, "ga16"}, {PNG_COLOR_TYPE_RGBA, 8, "rgba8"},
                     {PNG_COLOR_TYPE_RGBA, 16, "rgba16"}};
  int ctl = 0;
  for (const P& k : kinds) {
    PngDesc d = patternPng(k.name, k.type, k.depth, 5, 3);
    // The control byte in front of the PNG data counts up and wraps after 7, so the 15 kinds go
    // through all eight values of the low three bits: gray1 has 0, pal1 has 7, pal2 has 0 again.
    seed("png", k.name, std::string(1, char(ctl++ & 7)) + pngBytes(d));
  }
  // Adam7 interlacing works in cells of 8 by 8 pixels. At 9 by 9 each of its seven passes has
  // pixels, while a picture of 5 by 3 would leave the pass that starts at row 4 empty.
  PngDesc il = patternPng("interlaced", PNG_COLOR_TYPE_RGBA, 8, 9, 9, true);
  il.title = "a title";
  seed("png", "interlaced", std::string(1, char(5)) + pngBytes(il));
  PngDesc tr = patternPng("trns", PNG_COLOR_TYPE_RGB, 8, 4, 2);
  // The transparent colour is taken from the first three samples, so at least the first pixel
  // matches it.
  tr.trns = {tr.samples[0], tr.samples[1], tr.samples[2]};
  seed("png", "trns", std::string(1, char(2)) + pngBytes(tr));
  PngDesc pa = patternPng("paltrns", PNG_COLOR_TYPE_PALETTE, 4, 4, 2);
  pa.palette[1].a = 0;
  seed("png", "paltrns", std::string(1, char(6)) + pngBytes(pa));
}

void textSeeds() {
  // The control byte is built with std::string(1, '\0') because a literal "\0" would convert to an
  // empty string and the byte would be lost.
  seed("argfile", "words", std::string(1, '\0') + "alpha beta\tgamma\n");
  seed("argfile", "quotes", std::string(1, '\0') + "one \"two words\" # a comment\nfour \"\" \"open");
  // The first two parts each hold a -@ word followed by a name, and the third holds plain words,
  // so there is a file for each of two nested levels. The space after \x1a also ends the hex
  // escape.
  seed("argfile", "nested", std::string(1, '\1') + "x -@ b y" + SEP + "inner -@ c" + SEP + "deepest\x1a word");
  // The -@ is the last word of its file, with no name after it, and the next part begins with a
  // word that could be taken for one.
  seed("argfile", "trailing", std::string(1, '\4') + "first -@" + SEP + "b-word");
  seed("argfile", "comment", std::string(1, '\0') + "#\nnext # not a word\n#tail");
  seed("argfile", "missing", std::string(1, '\2') + "-@ nosuchfile");

  seed("settings", "all", "ERROR   STDOUT\n  STAMP stdout\nPRMSPATH /prm with blanks  \n"
                          "PACPATH\nWINDOW_KORV 640 480\nerror lower\nx first\nx second\n");
  seed("settings", "long", std::string(130, 'A') + " v\nSTAMP " + std::string(140, 'v') + "\n");
  seed("settings", "empty", "\n\n   \t\n");

  // Some keywords come twice, such as screenxres, the second time without a value, and one keyword
  // is unknown, so repeated, empty and unrecognised lines all occur beside the ordinary ones.
  const std::string par =
      "# display parameters\nscreenxoffset 10\nscreenyoffset -4\nscreenxres 320 # comment\n"
      "screenyres 200\nscreenxsize 4.5\nscreenysize 3e0\nscreenflag on\ndiskflag off\n"
      "diskname OUT.6rn\nfiltertype AHSV\nreconsflag ON\nditherflag on\nshrinkfactor 40\n"
      "screenxres\nunknown 1\nfiltertype ahnv\n";
  seed("disppar", "all", std::string(1, '\0') + par);
  seed("disppar", "prmspath", std::string(1, '\1') + "shrinkfactor -2\ndiskname " + std::string(120, 'n') + "\n");
}

void packetSeeds() {
  // The arguments are major, minor, value and payload. Most payloads have an even length; major 40
  // has an odd one of 5 bytes and major 41 has none at all.
  const std::vector<FixturePacket> kinds = {
      packet(6, 1, 2, patternBytes(164, 1)),
      packet(7, 0, 3, patternBytes(58 + 24, 2)),
      packet(9, 0, 2, patternBytes(58 + 12, 3)),
      packet(10, 0, -1, patternBytes(74 + 36, 4)),
      packet(11, 0, 0, patternBytes(94 + 16, 5)),
      packet(12, 0, 0, patternBytes(100 + 16 + 6, 6)),
      packet(15, 0, 0, patternBytes(12, 7)),
      packet(16, 1, 0, patternBytes(74 + 8, 8)),
      packet(40, 3, 9, patternBytes(5, 9)),
      packet(41, 0, 0, ""),
  };
  for (const FixturePacket& k : kinds)
    seed("packet", "major" + std::to_string(k.major), std::string(1, '\0') + packetFileBytes({k}));
  seed("packet", "all", std::string(1, '\0') + packetFileBytes(kinds));
  seed("packet", "large", std::string(1, '\1') + packetFileBytes({packet(10, 0, 1, patternBytes(10000, 10)), packet(9, 0, 0, "odd")}));
  // The main file includes a.pac, which in turn includes b.pac, and a.pac has a packet after its
  // include, so reading must come back to the right place in the outer file.
  const std::string a = packetFileBytes({packet(9, 0, 1, "in a"), includePacket("b.pac"), packet(11, 0, 2, "after b")});
  const std::string b = packetFileBytes({packet(7, 0, 5, patternBytes(70, 11))});
  const std::string in = packetFileBytes({packet(15, 0, 0, patternBytes(12, 12))});
  // The parts are the main file, a.pac, b.pac, a further packet file and the match text. The text
  // selects major 9 with value 1, which is the first packet of a.pac and not one of the main
  // file's own.
  seed("packet", "includes",
       std::string(1, '\4') +
           packetFileBytes({packet(6, 0, 0, patternBytes(164, 13)), includePacket("a.pac"),
                            includePacket("-"), includePacket(""), packet(10, 0, 5, "tail")}) +
           SEP + a + SEP + b + SEP + in + SEP + "major=9,value=1");
  seed("packet", "loop", std::string(1, '\0') + packetFileBytes({includePacket("main.pac")}));
  // Four separators in a row leave the three parts in the middle empty, which keeps the match text
  // in fifth place, as in the seed above.
  seed("packet", "match", std::string(1, '\6') + packetFileBytes(kinds) + SEP + SEP + SEP + SEP + "^M=8/252 v=5");
}

// Scenes from the scene builder: every record kind in every form, shared and linked attributes,
// facet arrays, and text lines of shader and table descriptors.
void sceneSeeds() {
  using namespace scenefix;
  // Five vertices of six numbers each; the last repeats the first to close the square.
  std::vector<double> quad;
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 0}})
    for (double x : vertex6(p, {0, 0, 1})) quad.push_back(x);
  // Entry 4 repeats entry 0 with its link, so that compression meets equal descriptors, and entry
  // 3 is empty, so no polygon or light below may be given attribute 3.
  const std::vector<Desc> attrs = {Shader{.shader = 3, .color = {200, 10, 10, 255}, .link = 1},
                                   Table{.kind = 2, .tableFlags = 1, .name = "wood.img", .link = -2}, LightAttr{},
                                   Empty{}, Shader{.shader = 3, .color = {200, 10, 10, 255}, .link = 1},
                                   Shader{.shader = 6, .color = {1, 2, 3, 128}}};
  SceneBuilder all;
  all.camera({.flags = 0x0f, .eye = {1, 2, -500}, .rest = "carried"}, 1, 2);
  all.attrs(attrs, 1).verts({.values = quad, .aux = {1, 2, 3}}, 1);
  all.facets({.entrySize = 10, .entries = {facetEntry(4, 1, "ab"), facetEntry(-2, 2), facetEntry(0, 1, "ab")}});
  // A polygon is an identifier, an attribute index, a vertex count and a first vertex. The
  // attributes -2 and -4 refer to the facet array written just before. First vertex plus count
  // must stay within the five vertices, as in 1 + 4 and 3 + 2.
  all.simple({.polys = {{0, 0, 5, 0}, {1, -2, 4, 1}, {2, -4, 3, 0}, {3, 5, 2, 3}}, .auxCount = 4, .auxValue = 7});
  // In an indexed list the last number is a position in vertNums, not a vertex: the second polygon
  // starts at position 2 and takes vertices 2, 3 and 0.
  all.indexed({.polys = {{0, 4, 5, 0}, {1, 2, 3, 2}}, .vertNums = {0, 1, 2, 3, 0}});
  all.lights({.lights = {{0, 2, 0}, {1, 2, 2}}}, 3, 4).bump({1, 2, 3, 4}, 5, 6);
  all.raw(packet(16, 2, 0, homArrayPayload({.entrySize = 3, .entries = {"abc"}}))).raw(packet(40, 1, 1, "other"));
  seed("scene", "all", std::string(1, '\0') + all.bytes());
  // The leading byte is the one fuzzSceneWalk takes apart. 4 compresses the attribute lists and
  // marks them.
  seed("scene", "all-compressed", std::string(1, '\4') + all.bytes());
  // 0x0d is 8 + 4 + 1: compression without marking, and vertex lists converted to VL_FLOAT.
  seed("scene", "all-unmarked", std::string(1, '\x0d') + all.bytes());
  // 0x46 is 0x40 + 4 + 2: an override camera, compression, and conversion to VL_FIXED.
  seed("scene", "all-override", std::string(1, '\x46') + all.bytes());

  // Each row is a vertex form and two values for it. 1e10 lies far outside both 16.16 fixed point
  // and 16-bit integers, so conversions of that row meet a value the target form cannot hold;
  // 32767 is the largest 16-bit integer.
  const double forms[][3] = {{1, 2.5, -3.25}, {2, 0.1, 1e10}, {3, -7, 32767}};
  for (const auto& f : forms) {
    SceneBuilder b;
    b.attrs({Shader{}}).verts({.form = int(f[0]), .numVars = 3, .values = {f[1], f[2], 0, 1, 1, 1}, .flags = 1});
    b.simple({.polys = {{0, 0, 2, 0}}}).verts({.form = int(f[0]), .numVars = 7, .values = {1, 2, 3, 4, 5, 6, 7}});
    // The number after "to" is the control byte, an index into FORMS of fuzzSceneWalk, and not a
    // form number: 1 converts to VL_FLOAT there, while form 1 in the scene is fixed point. 0
    // leaves the list as it is.
    for (uint8_t ctl : {0, 1, 2, 3})
      seed("scene", "form" + std::to_string(int(f[0])) + "to" + std::to_string(ctl), std::string(1, char(ctl)) + b.bytes());
  }
  SceneBuilder shared;
  // The links of entries 0 and 1 lead to each other and the shader links to itself, so code that
  // follows links must not wait for an end. Both light lists and the polygon list below use this
  // one attribute list.
  shared.attrs({LightAttr{.link = 1}, LightAttr{.color = {1, 1, 1, 1}, .link = 0}, Shader{.link = 2}});
  shared.verts({.values = quad}).lights({.lights = {{0, 0, 0}, {2, 1, 4}}}).simple({.polys = {{0, 2, 5, 0}}});
  shared.lights({.lights = {{0, 1, 1}}, .type = 2, .flags = 3});
  seed("scene", "shared", std::string(1, '\4') + shared.bytes());

  const std::string text =
      "phong color=10,20 facet sp=8\ntexture name=wood.img scale=2,2 repeat\n2 ka=0.5 kd flags=0x19\n"
      "7 name=ab offset=1,2,3,4 norepeat link=3 flags=5,6 bump\nmetal shine=3 r=300 g=1 b=2 a=3 shadow_backface\n"
      "Specular name name=x link cinterp\nenvironment ks=1e30 link=-2 color=1\nshadow\n";
  // textForms takes the lines in turn as shader and table descriptors, starting with a shader when
  // the control byte is even, and the lines are ordered to suit that.
  seed("scene", "text", std::string(1, '\0') + all.bytes() + SEP + text);
  // An odd control byte swaps the turns, so each line is offered to the other kind: the phong line
  // is read as a table. The scene part in front of the separator is empty.
  seed("scene", "text-odd", std::string(1, '\1') + SEP + text);
}

// Scenes for umbragen from the scene builder: lights of both kinds over polygons of both list
// kinds, bump counts, includes, other vertex forms, and the option bits of byte 0.
void umbragenSeeds() {
  using namespace scenefix;
  // Adds a light list with its own attribute and vertex lists. A pair with a nonzero first member
  // is a light at a position; with zero, the vector is a direction and goes where a vertex has its
  // normal. Light i uses vertex i. As lists refer to the current attribute and vertex lists, the
  // callers write those of the polygons separately.
  auto lights = [](SceneBuilder& b, const std::vector<std::pair<int, Vec3>>& ls) {
    std::vector<double> values;
    Lights ll;
    for (size_t i = 0; i < ls.size(); ++i) {
      auto v = ls[i].first ? vertex6(ls[i].second, {0, 0, 0}) : vertex6({0, 0, 0}, ls[i].second);
      values.insert(values.end(), v.begin(), v.end());
      ll.lights.push_back(Light{.flags = ls[i].first, .vertIdx = static_cast<int>(i)});
    }
    b.attrs({LightAttr{}}).verts({.values = values}).lights(ll);
  };
  // Closed polygons, each vertex with the polygon's normal.
  auto polygons = [](const std::vector<std::vector<Vec3>>& faces, const std::vector<Vec3>& normals, Polys* polys) {
    std::vector<double> values;
    for (size_t f = 0; f < faces.size(); ++f) {
      // The first vertex is taken before the face's own numbers are added: with four corners and
      // the closing one, faces start at 0, 5, 10 and so on. The attribute alternates between 0 and
      // 1, so the caller's attribute list needs two entries or must have the indices replaced
      // afterwards.
      polys->polys.push_back({static_cast<int>(f), static_cast<int>(f % 2), static_cast<int>(faces[f].size()) + 1,
                              static_cast<int>(values.size() / 6)});
      // The loop runs one step past the last corner, and the remainder brings back corner 0 to
      // close the polygon.
      for (size_t k = 0; k <= faces[f].size(); ++k)
        for (double x : vertex6(faces[f][k % faces[f].size()], normals[f])) values.push_back(x);
    }
    return values;
  };
  const std::vector<Desc> shaders = {Shader{.shader = 2, .color = {200, 10, 10, 255}},
                                     Shader{.shader = 3, .color = {10, 200, 10, 128}}};
  // A cube over a ground plane.
  const std::vector<std::vector<Vec3>> cube = {
      {{-1, -1, 11}, {1, -1, 11}, {1, 1, 11}, {-1, 1, 11}}, {{-1, -1, 9}, {-1, 1, 9}, {1, 1, 9}, {1, -1, 9}},
      {{1, -1, 9}, {1, 1, 9}, {1, 1, 11}, {1, -1, 11}},     {{-1, -1, 9}, {-1, -1, 11}, {-1, 1, 11}, {-1, 1, 9}},
      {{-1, 1, 9}, {-1, 1, 11}, {1, 1, 11}, {1, 1, 9}},     {{-1, -1, 9}, {1, -1, 9}, {1, -1, 11}, {-1, -1, 11}},
      {{-5, -5, 7}, {5, -5, 7}, {5, 5, 7}, {-5, 5, 7}}};
  // One normal for each face in the same order; polygons indexes this list by face.
  const std::vector<Vec3> normals = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
  Polys cubePolys;
  std::vector<double> cubeValues = polygons(cube, normals, &cubePolys);
  SceneBuilder demo;
  // The light at z = 30 is beyond the cube, which spans z 9 to 11, and the plane lies at 7. A ray
  // from it through the cube's centre (0, 0, 10) meets the plane near (-0.6, -0.45), well inside
  // its edges.
  lights(demo, {{0, {0.3f, 0.2f, 1}}, {1, {4, 3, 30}}});
  demo.camera({.near = 5}).attrs(shaders).verts({.values = cubeValues}).simple(cubePolys);
  // fuzzUmbragen reads these bits: 0x2c is a near distance with the light offset 32767, and 0x42
  // is a value of 9 without default lights. The seed names show the byte in decimal, so 0x2c ends
  // in 44.
  for (uint8_t ctl : {0x00, 0x01, 0x10, 0x20, 0x2c, 0x42})
    seed("umbragen", "cube-ground-" + std::to_string(ctl), std::string(1, char(ctl)) + demo.bytes());

  // The cube's corners as an indexed list, with a bump count and three lights.
  SceneBuilder indexed;
  // The second light is inside the cube, between its faces at z 9 and 11.
  lights(indexed, {{0, {0, 0, 1}}, {1, {0, 0, 10.5f}}, {1, {3, 3, 3}}});
  indexed.bump({1, 2, 3, 4}, 1, 2).attrs(shaders);
  std::vector<double> corners;
  for (int i = 0; i < 8; ++i)
    for (double x : vertex6({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 11.f : 9.f}, {0, 0, 1})) corners.push_back(x);
  // Corner i has x, y and z from its bits 0, 1 and 2, so 4 5 7 6 is the face at z = 11 and 0 2 3 1
  // the one at z = 9. The counts 5, 5 and 4 use up the 14 vertex numbers, and each start is the
  // sum of the counts before it.
  indexed.verts({.values = corners})
      .indexed({.polys = {{0, 0, 5, 0}, {1, 1, 5, 5}, {2, 0, 4, 10}},
                .vertNums = {4, 5, 7, 6, 4, 0, 2, 3, 1, 0, 4, 6, 5, 4}});
  seed("umbragen", "indexed", std::string(1, '\0') + indexed.bytes());
  seed("umbragen", "indexed-shadows-only", std::string(1, '\x05') + indexed.bytes());

  // A positional light between the ends of a polygon (bisections), in 16.16 fixed point, by an
  // include; a square under the default light; a match text.
  SceneBuilder mixed;
  lights(mixed, {{1, {0, 0, 500}}});
  // The numbers of a vertex stand as x, y, two parts of the normal, z, and the last part of the
  // normal: the first vertex is at (100, 100, 400). The light's z of 500 falls between 400 and
  // 600.
  mixed.attrs(shaders).verts({.form = 1, .values = {100, 100, -0.7, -0.7, 400, 0, 150, 50, -0.7, -0.7, 400, 0,
                                                    150, 50, -0.7, -0.7, 600, 0, 100, 100, -0.7, -0.7, 600, 0,
                                                    100, 100, -0.7, -0.7, 400, 0}});
  mixed.simple({.polys = {{0, 1, 5, 0}}});
  SceneBuilder includer;
  // The name must be the one under which fuzzUmbragen stores the second part, or the include would
  // find no file.
  includer.include("inc.pac").bump({9, 9, 9, 9});
  seed("umbragen", "include", std::string(1, '\0') + includer.bytes() + SEP + mixed.bytes());
  SceneBuilder plain;
  Polys plainPolys;
  std::vector<double> plainValues = polygons({{{0, 0, 1000}, {0, 10, 1000}, {10, 10, 1000}, {10, 0, 1000}}},
                                             {{0, 0, -1}}, &plainPolys);
  plain.attrs(shaders).verts({.form = 3, .values = plainValues}).simple(plainPolys).raw(packet(40, 0, 0, "other"));
  seed("umbragen", "default-light", std::string(1, '\0') + plain.bytes());
  seed("umbragen", "match", std::string(1, '\x80') + demo.bytes());

  // The renderer's scenes: the same, shadowed by umbragen first or drawn as they are, at every
  // size, field of view and ambient light.
  for (uint8_t ctl : {0x00, 0x01, 0x03, 0x05, 0x0f, 0x17, 0x39})
    seed("render", "cube-ground-" + std::to_string(ctl), std::string(1, char(ctl)) + demo.bytes());
  seed("render", "indexed", std::string(1, '\x01') + indexed.bytes());
  seed("render", "include", std::string(1, '\x07') + includer.bytes() + SEP + mixed.bytes());
  seed("render", "default-light", std::string(1, '\x01') + plain.bytes());
  // Shadow polygons of both facings and of a light the scene does not have, one reaching far
  // beyond the picture, over a square.
  SceneBuilder volumes;
  volumes.camera({.near = 5});
  lights(volumes, {{0, {0, 1, 0}}});
  Polys volumePolys;
  std::vector<double> volumeValues =
      polygons({{{-4, -4, 20}, {4, -4, 20}, {4, 4, 20}, {-4, 4, 20}},
                {{-2, -2, 15}, {2, -2, 15}, {2, 2, 15}},
                {{-2, -2, 17}, {2, 2, 17}, {2, -2, 17}},
                {{-1e20f, 0, 30}, {1e20f, 1, 30}, {0, 1e20f, 30}},
                {{-1, -1, 12}, {1, -1, 12}, {0, 1, 12}}},
               {{0, 0, -1}, {0, 0, -1}, {0, 0, 1}, {0, 0, -1}, {0, 0, -1}}, &volumePolys);
  // polygons handed out the attributes 0 and 1 in turn; these lines set the ones that match the
  // four entries written below. Polygons 1 and 2 form a pair of opposite facing at z 15 and 17, in
  // front of the square at 20.
  volumePolys.polys[0].attrIdx = 0;
  volumePolys.polys[1].attrIdx = 1;
  volumePolys.polys[2].attrIdx = 2;
  volumePolys.polys[3].attrIdx = 1;
  volumePolys.polys[4].attrIdx = 3;
  const int shadow = 6, backface = 0x10;  // the shadow shader, and its flag of a volume's far side
  volumes.attrs({Shader{.shader = 2, .color = {200, 180, 120, 255}, .ka = 0.2f, .kd = 0.6f}, Shader{.shader = shadow},
                 Shader{.shader = shadow, .shaderFlags = backface}, Shader{.shader = shadow, .sp = 5}});
  volumes.verts({.values = volumeValues}).simple(volumePolys);
  for (uint8_t ctl : {0x00, 0x06, 0x2c})
    seed("render", "volumes-" + std::to_string(ctl), std::string(1, char(ctl)) + volumes.bytes());
  // A shadow polygon whose first edge crosses the 16 x 12 picture from points some 10^33 away:
  // cut to the picture in double precision, it ends 3.6e16 pixels below it.
  SceneBuilder huge;
  huge.camera({.near = 5});
  lights(huge, {{0, {0, 1, 0}}});
  Polys hugePolys;
  // The coordinates still fit a float, whose limit is about 3.4e38, but a product of two of them
  // does not: 5.9e32 squared is about 3.5e65.
  std::vector<double> hugeValues = polygons(
      {{{-26.91086196899414f, 5.879835680612263e32f, 30}, {14.344722747802734f, -1.5128780111728931e33f, 30}, {1e30f, 0, 30}}},
      {{0, 0, -1}}, &hugePolys);
  huge.attrs({Shader{.shader = shadow}}).verts({.values = hugeValues}).simple(hugePolys);
  seed("render", "huge-outline", std::string(1, '\0') + huge.bytes());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "Usage: fuzz_mkseeds corpusDir\n");
    return 90;
  }
  root = argv[1];
  // Must come before the first seed, whose mkdir makes only the target's directory. Directories
  // above the corpus directory are not made, so they have to exist.
  mkdir(root.c_str(), 0755);
  nativeSeeds();
  pixSeeds();
  pngSeeds();
  textSeeds();
  packetSeeds();
  sceneSeeds();
  umbragenSeeds();
  return 0;
}
