// The run: the command line, models that cannot be read, standard input and output, files a
// model names, and the user's files.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/tools/mesh2pac/MeshTest.h"

namespace meshtest {
namespace {

const char* const USAGE = "Usage:   mesh2pac [-e x y z] [-a x y z] [-u x y z] [-L dir|point x y z] [-g] inModelFile outPacFile\n";
const std::string TRIANGLE = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

struct Refusal {
  const char* name;
  std::vector<std::string> args;  // the model is m.obj, a triangle
  int code;
  std::string err;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

const Refusal REFUSALS[] = {
    {"too_few_values", {"-e", "1", "2"}, 90, std::string("mesh2pac: '-e' more values expected\n") + USAGE},
    {"not_a_number", {"-a", "1", "2", "x", "m.obj", "m.pac"}, 90,
     std::string("mesh2pac: '-a' takes a number from -3.40282e+38 to 3.40282e+38, not 'x'\n") + USAGE},
    {"number_with_trailing_text", {"-L", "point", "1", "2", "3m", "m.obj", "m.pac"}, 90,
     std::string("mesh2pac: '-L' takes a number from -3.40282e+38 to 3.40282e+38, not '3m'\n") + USAGE},
    {"number_beyond_floats", {"-e", "1e39", "0", "0", "m.obj", "m.pac"}, 90,
     std::string("mesh2pac: '-e' takes a number from -3.40282e+38 to 3.40282e+38, not '1e39'\n") + USAGE},
    {"up_of_no_length", {"-u", "0", "0", "0", "m.obj", "m.pac"}, 90, std::string("mesh2pac: the up vector has no length\n") + USAGE},
    {"unknown_light", {"-L", "spot", "0", "1", "0", "m.obj", "m.pac"}, 90, std::string("mesh2pac: 'spot' is no kind of light: dir or point\n") + USAGE},
    {"light_direction_of_no_length", {"-L", "dir", "0", "0", "0", "m.obj", "m.pac"}, 90,
     std::string("mesh2pac: the direction of a light has no length\n") + USAGE},
    {"unknown_option", {"-x", "m.obj", "m.pac"}, 90, std::string("mesh2pac: '-x' unknown option\n") + USAGE},
    {"one_file", {"m.obj"}, 90, USAGE},
    {"eye_at_the_look_at_point", {"-e", "1", "1", "1", "-a", "1", "1", "1", "m.obj", "m.pac"}, 91,
     "mesh2pac: the eye and the look-at point are the same point\n"},
    {"up_along_the_line_of_sight", {"-e", "0", "0", "5", "-a", "0", "0", "0", "-u", "0", "0", "-2", "m.obj", "m.pac"}, 91,
     "mesh2pac: the up vector lies along the line of sight\n"},
    {"no_model", {"none.obj", "m.pac"}, 10, "mesh2pac: Cannot open the model 'none.obj': No such file or directory\n"},
    {"a_directory", {".", "m.pac"}, 10, "mesh2pac: '.' is a directory, not a regular file\n"},
    {"output_is_the_input", {"m.obj", "m.obj"}, 11, "mesh2pac: input and output are the same file 'm.obj' 'm.obj'\n"},
};

class Refusals : public Mesh2pac, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, EndWithTheirMessageAndCodeAndNoOutput) {
  const Refusal& c = GetParam();
  writeFile(file("m.obj"), TRIANGLE);
  const RunResult r = mesh2pac(c.args);
  EXPECT_EQ(r.exitCode, c.code);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fileExists(file("m.pac")));
  EXPECT_EQ(readFile(file("m.obj")), TRIANGLE);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Refusals, ::testing::ValuesIn(REFUSALS), [](const auto& info) { return std::string(info.param.name); });

const std::string LOOPING_PLY =
    "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
    "property list uchar int vertex_indices\nend_heade\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

struct BadModel {
  const char* name;
  std::string model;  // its file name
  std::string bytes;
  std::vector<std::string> env;
  int code;
  std::string err;
};
void PrintTo(const BadModel& c, std::ostream* os) { *os << c.name; }

const BadModel BAD_MODELS[] = {
    {"no_format", "m.dat", "these are not the bytes of a model\n", {}, 10,
     "mesh2pac: Cannot read the model 'm.dat': No suitable reader found for the file format of file \"m.dat\".\n"},
    {"not_what_its_name_says", "m.ply", "these are not the bytes of a model\n", {}, 10,
     "mesh2pac: Cannot read the model 'm.ply': Invalid .ply file: Incorrect magic number (expected 'ply' or 'PLY').\n"},
    // The vertices that are there, and a face the library makes a point of.
    {"cut_short", "m.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                  "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n", {}, 91,
     "mesh2pac: the model 'm.ply' has no faces to convert, only points and lines (1)\n"},
    // A header that claims a billion vertices, and 12 bytes of them.
    {"counts_beyond_the_memory_budget", "m.ply",
     std::string("ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\nproperty float x\nproperty float y\n"
                 "property float z\nend_header\n") + std::string(12, '\0'),
     {}, 1, "mesh2pac: the model 'm.ply' needs more than 2048 MiB to read (MESHMEM_KORV)\n"},
    // The model library's reader goes back to the start of the file again and again when the
    // header has no end.
    {"read_over_and_over", "m.ply", LOOPING_PLY, {}, 10,
     "mesh2pac: Cannot read the model 'm.ply': the model library reads the file over and over without end (a damaged "
     "file)\n"},
    {"a_smaller_budget", "m.obj", TRIANGLE, {"MESHMEM_KORV", "1"}, 1,
     "mesh2pac: the model 'm.obj' needs more than 1 MiB to read (MESHMEM_KORV)\n"},
    {"only_points_and_lines", "m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\np 1\nl 2 3\n", {}, 91,
     "mesh2pac: the model 'm.obj' has no faces to convert, only points and lines (2)\n"},
};

class BadModels : public Mesh2pac, public ::testing::WithParamInterface<BadModel> {};

TEST_P(BadModels, AreRefusedWithTheReason) {
  const BadModel& c = GetParam();
  writeFile(file(c.model), c.bytes);
  writeFile(file("m.pac"), "an old output");
  Env env;
  if (!c.env.empty()) env.push_back({c.env[0], c.env[1]});
  const RunResult r = mesh2pac({c.model, "m.pac"}, env);
  EXPECT_EQ(r.exitCode, c.code);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(readFile(file("m.pac")), "an old output");
}

INSTANTIATE_TEST_SUITE_P(Models, BadModels, ::testing::ValuesIn(BAD_MODELS), [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mesh2pac, TheModelMayComeFromStandardInputAndTheSceneGoToStandardOutput) {
  writeFile(file("m.obj"), TRIANGLE);
  RunResult r = mesh2pac({"m.obj", "m.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = mesh2pac({"-", "-"}, {}, TRIANGLE);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, readFile(file("m.pac")));
}

// A glTF file whose 100000 nodes each hold the next: the model library walks the graph by
// recursion, and runs out of stack. The run ends with a message instead of a crash (or, where
// the stack is large enough, the model is found to have no faces).
TEST_F(Mesh2pac, ACrashInsideTheModelLibraryEndsTheRunWithAMessage) {
  std::string nodes;
  for (int i = 0; i < 100000; ++i) nodes += i + 1 < 100000 ? "{\"children\":[" + std::to_string(i + 1) + "]}," : "{}";
  writeFile(file("deep.gltf"), R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[)" + nodes + "]}");
  writeFile(file("m.pac"), "an old output");
  const RunResult r = mesh2pac({"deep.gltf", "m.pac"});
  if (r.exitCode == 91) {
    EXPECT_EQ(r.err, "mesh2pac: the model 'deep.gltf' has no faces to convert\n");
  } else {
    EXPECT_EQ(r.exitCode, 10);
    EXPECT_EQ(r.err, "mesh2pac: the model library crashed reading the model 'deep.gltf'\n");
  }
  EXPECT_EQ(readFile(file("m.pac")), "an old output");
}

// From standard input the library reads a block of memory, not a file it could be seen to read
// over and over: the time it may take stops the same loop.
TEST_F(Mesh2pac, AReadingThatDoesNotEndIsStoppedAfterItsTime) {
  const RunResult r = mesh2pac({"-", "m.pac"}, {{"MESHTIME_KORV", "1"}}, LOOPING_PLY);
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(r.err, "mesh2pac: the model library was still reading the model '-' after 1 s (MESHTIME_KORV)\n");
  EXPECT_FALSE(fileExists(file("m.pac")));
}

// A model may name any file for its materials: one that is not a regular file is not there,
// and the run goes on without waiting on it.
TEST_F(Mesh2pac, AMaterialFileThatIsAFifoIsNotWaitedOn) {
  ASSERT_EQ(mkfifo(file("m.mtl").c_str(), 0600), 0);
  writeFile(file("m.obj"), "mtllib m.mtl\nusemtl red\n" + TRIANGLE);
  const RunResult r = mesh2pac({"m.obj", "m.pac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readScene(file("m.pac")).polys.size(), 1u);
}

}  // namespace
}  // namespace meshtest
