// mesh2pac over the corpus of real models (about 600 files in 40 formats, broken ones among
// them on purpose), one case for each file of it: a file either converts, and the scene lists,
// casts its shadows and renders, or it is refused with a message and an exit code of the
// system's table, leaving no output behind. Where the corpus is not installed, the one case
// there is says so and is skipped.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>

#include "tests/tools/mesh2pac/MeshTest.h"

namespace meshtest {
namespace {

struct CorpusFile {
  std::string name;  // the case's name
  std::string path;  // empty: the corpus is not installed
};
void PrintTo(const CorpusFile& c, std::ostream* os) { *os << c.path; }

// Every regular file of the corpus, in the order of their paths.
std::vector<CorpusFile> corpusFiles() {
  const std::string dir = corpusDir();
  if (dir.empty()) return {{"corpus_not_installed", ""}};
  std::vector<std::string> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  std::vector<CorpusFile> files;
  std::set<std::string> names;
  for (const std::string& p : paths) {
    std::string name = p.substr(dir.size() + 1);
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    while (!names.insert(name).second) name += "_";
    files.push_back({name, p});
  }
  return files;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

class Corpus : public Mesh2pac, public ::testing::WithParamInterface<CorpusFile> {};

TEST_P(Corpus, EachFileConvertsAndRendersOrIsRefusedWithAMessage) {
  const CorpusFile& c = GetParam();
  if (c.path.empty()) GTEST_SKIP() << "the model corpus is not installed (" << KORV_MODEL_CORPUS
                                   << "): scripts/setup installs assimp-testmodels";
  RunResult r = mesh2pac({"-g", c.path, "m.pac"});
  ASSERT_LT(r.exitCode, 128) << "a signal: " << r.err;
  for (const std::string& l : lines(r.err)) EXPECT_EQ(l.rfind("mesh2pac: ", 0), 0u) << l;
  if (r.exitCode != 0) {
    EXPECT_TRUE(r.exitCode == 1 || r.exitCode == 10 || r.exitCode == 91) << r.exitCode;
    EXPECT_NE(r.err, "");
    EXPECT_NE(r.err.find(c.path), std::string::npos) << "the message names the file: " << r.err;
    EXPECT_FALSE(fileExists(file("m.pac")));
    std::printf("refused (%d): %s", r.exitCode, r.err.c_str());
    return;
  }
  const SceneRead s = readScene(file("m.pac"));
  EXPECT_GE(s.polys.size(), 1u);
  for (const Polygon& p : s.polys)
    for (size_t k = 0; k < p.pos.size(); ++k)
      for (size_t j = 0; j < 3; ++j) {
        ASSERT_TRUE(std::isfinite(p.pos[k][j]));
        ASSERT_TRUE(std::isfinite(p.normal[k][j]));
      }
  r = run("pacdump", {"m.pac"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  r = run("umbragen", {"m.pac", "s.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = run("pac2pic", {"-r", "64", "48", "s.pac", "s.pic"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::printf("converted: %zu polygons in %d groups\n", s.polys.size(), s.groups);
}

INSTANTIATE_TEST_SUITE_P(Models, Corpus, ::testing::ValuesIn(corpusFiles()),
                         [](const auto& info) { return info.param.name; });

// A model of each of the common formats converts to the polygons it has.
struct Known {
  const char* path;  // in the corpus
  size_t polygons;   // faces with an area
};
void PrintTo(const Known& k, std::ostream* os) { *os << k.path; }

const Known KNOWN[] = {
    {"OBJ/box.obj", 6},
    {"PLY/cube.ply", 6},
    {"STL/Spider_binary.stl", 1312},  // 56 of its 1368 triangles have no area
    {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 12},
    {"FBX/box.fbx", 12},
    {"Collada/duck.dae", 2144},
    {"3DS/fels.3ds", 768},
    {"OFF/Cube.off", 6},
    {"BLEND/HUMAN.blend", 4280},
};

class KnownModels : public Mesh2pac, public ::testing::WithParamInterface<Known> {};

TEST_P(KnownModels, ConvertToTheirFaces) {
  if (corpusDir().empty()) GTEST_SKIP() << "the model corpus is not installed (" << KORV_MODEL_CORPUS << ")";
  const RunResult r = mesh2pac({corpusDir() + "/" + GetParam().path, "m.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readScene(file("m.pac")).polys.size(), GetParam().polygons);
}

INSTANTIATE_TEST_SUITE_P(Models, KnownModels, ::testing::ValuesIn(KNOWN), [](const auto& info) {
  std::string n = info.param.path;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// The model library prints a line of its own on this file: it is shown as a message, and the
// scene on standard output does not get it.
TEST_F(Mesh2pac, WhatTheImportLibraryPrintsStaysOffStandardOutput) {
  if (corpusDir().empty()) GTEST_SKIP() << "the model corpus is not installed (" << KORV_MODEL_CORPUS << ")";
  const RunResult r = mesh2pac({corpusDir() + "/OpenGEX/empty_camera.ogex", "-"});
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("mesh2pac: the model library says: nullptr returned by creating DDLNode.\n", 0), 0u) << r.err;
}

}  // namespace
}  // namespace meshtest
