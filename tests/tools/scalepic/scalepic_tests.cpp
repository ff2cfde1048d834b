// scalepic end to end: copy mode, the resampling arithmetic against a plain whole-image
// rendition of it, the output header, and the messages and exit codes of every failure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/ToolTest.h"

namespace {

// Runs scalepic on generated images in a scratch directory and compares exit code, streams and
// output image. Without -r the input's bytes are copied whole; with -r the output pixels must
// equal those of bilinear, which redoes the resize in memory from the same input pixels. The
// comparison is exact, so each rounding in bilinear matters. The 3x3 table and the one-pixel cases
// have results known without bilinear.
const char* const USAGE = "Usage: scalepic [-r xRes yRes] [-T title] inImgFile outImgFile\n";

class Scalepic : public ToolTest {};

// The resize written out over the whole image in memory: factors divided in extended
// precision and kept in single, positions rounded to single, weights truncated to 1/256.
std::vector<FixPixel> bilinear(const std::vector<FixPixel>& in, int inX, int inY, int outX,
                               int outY) {
  // The last output position lands on the last input one: 4 pixels to 2 give (4 - 1) / (2 - 1) =
  // 3, so positions 0 and 3. One output pixel would divide by zero; the factor 0 keeps it at
  // position 0.
  auto factor = [](int a, int b) {
    return b < 2 ? 0.0f : float((long double)(a - 1) / (long double)(b - 1));
  };
  const float xs = factor(inX, outX), ys = factor(inY, outY);
  auto mix = [](FixPixel p, FixPixel q, int w) {
    // The weights add up to 256, so the sum stays within a byte. The division drops the fraction:
    // 10 and 101 at w = 128 give 14208 / 256 = 55.5, kept as 55.
    auto c = [w](int a, int b) { return uint8_t((a * (256 - w) + b * w) / 256); };
    return FixPixel{c(p.r, q.r), c(p.g, q.g), c(p.b, q.b), c(p.a, q.a)};
  };
  auto row = [&](int r) {
    std::vector<FixPixel> out(static_cast<size_t>(outX));
    for (int i = 0; i < outX; ++i) {
      double x = double(i) * double(xs);
      int e = int(std::floor(x));
      // The floor comes from the double, the fraction from the position rounded to single, so f
      // reaches 256 when that rounding lifts the position to the next whole number. At f = 0 pixel
      // e + 1 is not read, which matters at the right edge, where e is the last pixel.
      int f = int((double(float(x)) - e) * 256);
      const FixPixel* line = &in[size_t(r) * size_t(inX)];
      out[size_t(i)] = f == 0 ? line[e] : f == 256 ? line[e + 1] : mix(line[e], line[e + 1], f);
    }
    return out;
  };
  std::vector<FixPixel> out;
  for (int k = 0; k < outY; ++k) {
    float y = float(k) * ys;
    // A factor rounded up can carry the last position past the final row, and ceil would then ask
    // for a row that does not exist.
    if (y > float(inY - 1)) y = float(inY - 1);
    // Rows e - 1 and e are mixed, and e starts at 1, so the input needs two rows even when only
    // row 0 counts. Five rows to three give ys = 2: k = 0 has e = 1, w = 0 and takes row 0; k = 1
    // has e = 2, w = 256 and takes row 2.
    int e = std::max(1, int(std::ceil(y)));
    int w = y == float(e) ? 256 : y == float(e - 1) ? 0 : int((y - std::floor(y)) * 256);
    std::vector<FixPixel> a = row(e - 1), b = row(e);
    for (int i = 0; i < outX; ++i)
      out.push_back(w == 0 ? a[size_t(i)] : w == 256 ? b[size_t(i)] : mix(a[size_t(i)], b[size_t(i)], w));
  }
  return out;
}

TEST_F(Scalepic, CopiesAnyFileWithoutResolution) {
  // The length is given because the text holds a zero byte, where a plain C string would end.
  std::string bytes("not an image\0\xff\x01", 15);
  writeFile(dir.file("in"), bytes);
  RunResult r = run("scalepic", {"in", "out"}, {{"STAMP", "stdout"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(dir.file("out")), bytes);
  EXPECT_TRUE(testing::internal::RE::FullMatch(
      r.out,
      " +[0-9.]+ secs: +[0-9]+ curr, +[0-9]+ high,  resize begin\n"
      " +[0-9.]+ secs: +0 curr, +[0-9]+ high,  scalepic end\n"))
      << r.out;

  r = run("scalepic", {"missing", "out2"});
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(r.err, "copyFile: Cannot open 'missing'\ncopyFile: No such file or directory\n");
  r = run("scalepic", {"in", "no/such/dir/out"});
  EXPECT_EQ(r.exitCode, 11);
  EXPECT_EQ(r.err, "copyFile: Cannot create 'no/such/dir/out'\ncopyFile: No such file or directory\n");
}

TEST_F(Scalepic, TwoByTwoToThreeByThree) {
  // First scanline P00 P01, second P10 P11.
  writeImage("in", fixImage(2, 2, {{10, 20, 30, 40}, {50, 60, 70, 80}, {101, 1, 255, 2}, {0, 200, 1, 255}}));
  RunResult r = run("scalepic", {"-r", "3", "3", "in", "out"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  NativeFile f = readImage("out");
  ASSERT_EQ(f.error, "");
  ASSERT_EQ(f.pixels.size(), 9u);
  // The middle pixel shows both passes: the rows give {30, 40, 50, 60} and {50, 100, 128, 128},
  // already cut to bytes, and their mix at w = 128 is {40, 70, 89, 94}.
  const std::vector<FixPixel> want = {
      {10, 20, 30, 40},  {30, 40, 50, 60},   {50, 60, 70, 80},     // first row: f = 128
      {55, 10, 142, 21}, {40, 70, 89, 94},   {25, 130, 35, 167},   // middle row: w = 128
      {101, 1, 255, 2},  {50, 100, 128, 128}, {0, 200, 1, 255}};   // halves rounded down
  EXPECT_EQ(f.pixels, want);
}

TEST_F(Scalepic, OutputHeader) {
  // The input has offsets and a label of its own, so the zeros and the default title below prove
  // that they are not carried over.
  NativeDesc in = fixImage(4, 3, fixPattern(4, 3));
  in.xoffset = 5;
  in.yoffset = 7;
  in.label = "input title";
  writeImage("in", in);
  ASSERT_EQ(run("scalepic", {"-r", "6", "2", "in", "out"}).exitCode, 0);
  NativeFile f = readImage("out");
  EXPECT_EQ(f.format, fixfmt::RUN6);
  EXPECT_EQ(f.width, 6);
  EXPECT_EQ(f.height, 2);
  EXPECT_EQ(f.xoffset, 0);
  EXPECT_EQ(f.yoffset, 0);
  EXPECT_EQ(f.label, "Korvane V3.20 -- scalepic output");
  EXPECT_EQ(f.magic, 0xE880u);
  EXPECT_EQ(f.version, 2);
  EXPECT_EQ(f.date.size(), 20u);

  ASSERT_EQ(run("scalepic", {"-T", "a title of mine", "-r", "6", "2", "in", "out"}).exitCode, 0);
  EXPECT_EQ(readImage("out").label, "a title of mine");
}

TEST_F(Scalepic, SameResolutionKeepsThePixelsAsRuns) {
  // Runs of equal pixels in the input come out as single 6-byte runs.
  std::vector<FixPixel> px = fixPattern(5, 4);
  for (int i : {1, 2, 3, 11, 12}) px[size_t(i)] = px[0];
  writeImage("in", fixImage(5, 4, px));
  ASSERT_EQ(run("scalepic", {"-r", "5", "4", "in", "out"}).exitCode, 0);
  NativeFile f = readImage("out");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.pixels, px);
  ASSERT_EQ(f.runs.size(), 4u);
  EXPECT_EQ(f.runs[0], fixRuns({px.begin(), px.begin() + 5}));
  EXPECT_EQ(f.runs[0].size(), 2u);
  // A 1024-byte header, then 6 bytes a run. Row 0 is a run of four and a single pixel; row 2 is
  // pixel 10, the pair 11 and 12, then 13 and 14; the other rows have no equal neighbours. That
  // makes 16 runs and 1120 bytes.
  EXPECT_EQ(readFile(dir.file("out")).size(), 1024u + 6u * (2 + 5 + 4 + 5));
}

TEST_F(Scalepic, ResamplesAsTheArithmeticSays) {
  // Shrinking, growing, odd ratios whose factors round, single rows and columns; the input
  // also comes as 6-byte runs and as one-byte grey.
  struct Case {
    int inX, inY, outX, outY, format;
  };
  const Case cases[] = {
      {16, 16, 8, 8, fixfmt::RGBA8PIX},     {16, 16, 40, 40, fixfmt::RGBA8PIX},
      {7, 9, 100, 3, fixfmt::RGBA8PIX},     {100, 7, 3, 33, fixfmt::RGBA8PIX},
      {37, 23, 29, 61, fixfmt::RUN6},       {30, 30, 31, 29, fixfmt::RGBA8PIX},
      {1, 5, 4, 9, fixfmt::RGBA8PIX},       {12, 2, 1, 7, fixfmt::RGBA8PIX},
      {9, 8, 5, 1, fixfmt::RGBA8PIX},       {3, 3, 1, 1, fixfmt::RGBA8PIX},
      {21, 17, 13, 19, fixfmt::ONEDBYTE},   {2, 1000, 3, 999, fixfmt::RGBA8PIX},
      {16375, 2, 3, 2, fixfmt::RGBA8PIX},   // the widest line the block size allows
  };
  for (const Case& c : cases) {
    std::vector<FixPixel> px = fixPattern(c.inX, c.inY);
    // The grey format keeps one byte a pixel, which reads back in all four channels, alpha
    // included, so the expected pixels are flattened likewise.
    if (c.format == fixfmt::ONEDBYTE)
      for (FixPixel& p : px) p = {p.r, p.r, p.r, p.r};
    writeImage("in", fixImage(c.inX, c.inY, px, c.format));
    std::string tag = std::to_string(c.inX) + "x" + std::to_string(c.inY) + " to " +
                      std::to_string(c.outX) + "x" + std::to_string(c.outY);
    RunResult r = run("scalepic", {"-r", std::to_string(c.outX), std::to_string(c.outY), "in", "out"});
    ASSERT_EQ(r.exitCode, 0) << tag << ": " << r.err;
    NativeFile f = readImage("out");
    ASSERT_EQ(f.error, "") << tag;
    EXPECT_EQ(f.width, c.outX) << tag;
    EXPECT_EQ(f.height, c.outY) << tag;
    EXPECT_EQ(f.pixels, bilinear(px, c.inX, c.inY, c.outX, c.outY)) << tag;
  }
}

TEST_F(Scalepic, SingleSideTakesTheFirstPixelAndRow) {
  writeImage("in", fixImage(3, 3, fixPattern(3, 3)));
  ASSERT_EQ(run("scalepic", {"-r", "1", "1", "in", "out"}).exitCode, 0);
  NativeFile f = readImage("out");
  // Both factors are 0, so nothing is averaged. The expected pixel comes straight from the
  // pattern, without bilinear.
  EXPECT_EQ(f.pixels, std::vector<FixPixel>{fixPattern(3, 3)[0]});
}

TEST_F(Scalepic, InputsOfOneRowOrColumn) {
  // A side of one pixel gives that pixel to every output pixel along it: the image reads as if
  // the side were doubled, since a mix of a pixel with itself is the pixel, whatever its weight.
  struct Case {
    int inX, inY, outX, outY;
  };
  const Case cases[] = {{1, 1, 1, 1}, {1, 1, 4, 3}, {7, 1, 3, 5}, {7, 1, 7, 1}, {5, 1, 9, 1},
                        {1, 6, 1, 1}, {1, 6, 3, 11}, {1, 1, 1, 9}};
  for (const Case& c : cases) {
    const std::string tag = std::to_string(c.inX) + "x" + std::to_string(c.inY) + " to " +
                            std::to_string(c.outX) + "x" + std::to_string(c.outY);
    const std::vector<FixPixel> px = fixPattern(c.inX, c.inY, 3);
    // bilinear reads row 1 whatever the height, so a one-row input must be doubled before it is
    // handed over. For 7x1 to 3x5 this gives ys = 0.25, and row 0 is mixed with its own copy.
    const int dX = c.inX == 1 ? 2 : c.inX, dY = c.inY == 1 ? 2 : c.inY;
    std::vector<FixPixel> doubled;
    for (int y = 0; y < dY; ++y)
      for (int x = 0; x < dX; ++x) doubled.push_back(px[size_t((c.inY == 1 ? 0 : y) * c.inX + (c.inX == 1 ? 0 : x))]);
    writeImage("in", fixImage(c.inX, c.inY, px));
    RunResult r = run("scalepic", {"-r", std::to_string(c.outX), std::to_string(c.outY), "in", "out"});
    ASSERT_EQ(r.exitCode, 0) << tag << ": " << r.err;
    EXPECT_EQ(r.err, "") << tag;
    NativeFile f = readImage("out");
    ASSERT_EQ(f.error, "") << tag;
    EXPECT_EQ(f.width, c.outX) << tag;
    EXPECT_EQ(f.height, c.outY) << tag;
    EXPECT_EQ(f.pixels, bilinear(doubled, dX, dY, c.outX, c.outY)) << tag;
    if (c.inX == 1 && c.inY == 1) {
      EXPECT_EQ(f.pixels, fixFill(size_t(c.outX) * size_t(c.outY), px[0])) << tag;
    }
  }
}

TEST_F(Scalepic, UsageAndBanner) {
  writeImage("in", fixImage(2, 2, fixPattern(2, 2)));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The complaint comes ahead of the usage text. In "-r 4 -2" the -2 is taken as a value, not an
  // option, and fails on its range.
  const std::vector<Case> cases = {
      {{"in"}, USAGE},
      {{"in", "out", "third"}, USAGE},
      {{"--"}, std::string("scalepic\n\tKorvane V3.20 M5\n\n") + USAGE},
      {{"in", "out", "-r", "5"}, std::string("scalepic: '-r' more values expected\n") + USAGE},
      {{"in", "out", "-T"}, std::string("scalepic: '-T' more values expected\n") + USAGE},
      {{"-x", "in", "out"}, std::string("scalepic: '-x' unknown option\n") + USAGE},
      {{"-r", "0", "4", "in", "out"}, std::string("scalepic: resolution out of range (0 4)\n") + USAGE},
      {{"-r", "4", "-2", "in", "out"}, std::string("scalepic: resolution out of range (4 -2)\n") + USAGE},
      {{"-r", "40000", "4", "in", "out"},
       std::string("scalepic: resolution out of range (40000 4)\n") + USAGE},
  };
  for (const Case& c : cases) {
    RunResult r = run("scalepic", c.args);
    EXPECT_EQ(r.exitCode, 90) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    // Bad arguments must be caught before the output is created. The cases share a directory, so a
    // file left by one would fail the later ones too.
    EXPECT_FALSE(fileExists(dir.file("out"))) << c.args[0];
  }
}

TEST_F(Scalepic, FailuresAndTheirCodes) {
  writeImage("in", fixImage(4, 3, fixPattern(4, 3)));
  // Six scanlines announced, three stored.
  std::string cut = makeNativeImage(fixImage(4, 6, fixPattern(4, 6)));
  // A line is 4 * 4 = 16 bytes, so the cut keeps the header and three whole lines. The run gets
  // past opening and fails on the pixels, with 13 and not 10.
  writeFile(dir.file("short"), cut.substr(0, 1024 + 3 * 16));
  // Longer than the 1024-byte header, so the magic number is what fails: four 'x' bytes of 0x78.
  writeFile(dir.file("text"), std::string(2000, 'x'));
  NativeDesc empty;
  empty.format = fixfmt::MIPMAP;
  empty.mipNLevels = 0;
  empty.width = empty.height = 4;
  writeImage("emptymip", empty);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  // The code tells the stage: 10 for opening the input, 11 for creating the output, 13 for reading
  // pixels, 14 for writing. /dev/full opens normally but refuses writes, so it gets past 11. A
  // line of 16376 * 4 = 65504 bytes overruns the buffer limit.
  const std::vector<Case> cases = {
      {{"-r", "2", "2", "missing", "out"}, 10, "TAVopenImage: Error opening 'missing'\nTAVopenImage: No such file or directory\n"},
      {{"-r", "2", "2", "text", "out"}, 10,
       "TAVgetHeader: Error bad magic number 78787878 - 0000e880\n"},
      {{"-r", "2", "2", "in", "no/dir/out"}, 11, "creatTAVImage: Error opening 'no/dir/out'\ncreatTAVImage: No such file or directory\n"},
      {{"-r", "2", "2", "in", "/dev/full"}, 14, "TAVputHeader: Error writing header\nTAVputHeader: '/dev/full': No space left on device\n"},
      {{"-r", "4", "6", "short", "out"}, 13,
       "TAVfstrm2rgba8: Error in file read\nscalepic: Error at scanline 2\n"},
      {{"-r", "2", "2", "emptymip", "out"}, 13, "scalepic: no pixels in input image (0 0)\n"},
      {{"-r", "16376", "2", "in", "out"}, 1,
       "scalepic: output width 16376 exceeds the 16375-pixel limit of a 65500-byte line buffer\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run("scalepic", c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.args[3];
    EXPECT_EQ(r.err, c.err) << c.args[3];
  }
}

TEST_F(Scalepic, ArgumentFiles) {
  writeImage("in", fixImage(4, 4, fixPattern(4, 4)));
  // The file's words take the place of "-@ args". Text after # is skipped, and the quotes keep the
  // title one word.
  writeFile(dir.file("args"), "-r 2 2 # half size\n-T \"from a file\"\n");
  RunResult r = run("scalepic", {"-@", "args", "in", "out"}, {{"STAMP", "stdout"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Everything the run took is given back by its end.
  EXPECT_TRUE(testing::internal::RE::FullMatch(
      r.out,
      " +[0-9.]+ secs: +0 curr, +0 high,  resize begin\n"
      " +[0-9.]+ secs: +0 curr, +[0-9]+ high,  scalepic end\n"))
      << r.out;
  NativeFile f = readImage("out");
  EXPECT_EQ(f.width, 2);
  EXPECT_EQ(f.label, "from a file");
  // 4 to 2 gives a factor of 3, so the result is the input's four corner pixels, unmixed.
  EXPECT_EQ(f.pixels, bilinear(fixPattern(4, 4), 4, 4, 2, 2));
}

}  // namespace
