// The merge: the blend of one colour over another, composing a line run against run (checked
// pixel by pixel against a plain expansion of both lines), and the lines it hands to its sink.
// The merge links without the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "image/imageLib.h"
#include "runtime/runtimeLib.h"
#include "tests/support/ImageFixture.h"
#include "tests/support/Subprocess.h"
#include "tools/fusepic/blend.h"
#include "tools/fusepic/merge.h"

namespace {

sbrun run(int r, int g, int b, int a, int count = 1) {
  return sbrun{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a), uint16_t(count)};
}

struct Px {
  int r, g, b, a;
  bool operator==(const Px&) const = default;
};

std::vector<Px> expand(const std::vector<sbrun>& runs) {
  std::vector<Px> px;
  for (const sbrun& s : runs)
    for (int i = 0; i < s.count; ++i) px.push_back({s.r, s.g, s.b, s.a});
  return px;
}

// The blend written out per channel, as the tool's documentation gives it.
Px over(Px b, Px f) {
  if (f.a == 0) return b;
  if (f.a == 255) return {f.r, f.g, f.b, 255};
  auto ch = [&](int fc, int bc) { return std::min(255, fc + ((bc * (255 - f.a)) >> 8)); };
  return {ch(f.r, b.r), ch(f.g, b.g), ch(f.b, b.b), ch(f.a, b.a)};
}

TEST(Blend, Cases) {
  struct Case {
    sbrun back, fore;
    Px want;
  } cases[] = {
      {run(200, 100, 50, 255), run(10, 20, 30, 128), {109, 69, 54, 254}},
      {run(200, 100, 50, 77), run(90, 80, 70, 0), {200, 100, 50, 77}},      // alpha 0: unchanged
      {run(200, 100, 50, 10), run(9, 8, 7, 255), {9, 8, 7, 255}},           // alpha 255: opaque
      {run(255, 255, 255, 255), run(250, 3, 250, 10), {255, 247, 255, 254}},  // sums held at 255
      {run(255, 255, 255, 255), run(0, 0, 0, 1), {253, 253, 253, 254}},     // >> 8, not / 255
      {run(0, 0, 0, 0), run(100, 50, 25, 254), {100, 50, 25, 254}},
  };
  for (const Case& c : cases) {
    sbrun o{};
    blendOver(&o, c.back, c.fore);
    EXPECT_EQ((Px{o.r, o.g, o.b, o.a}), c.want)
        << "fore alpha " << int(c.fore.a) << " back " << int(c.back.r);
  }
}

// Random lines of runs of a few colours; now and then a run of no pixels.
std::vector<sbrun> randomLine(std::mt19937& rng, int width, int maxRun, bool zeros) {
  std::vector<sbrun> runs;
  const uint8_t alphas[] = {0, 255, 128, 1, 254, 77};
  for (int left = width; left > 0;) {
    int n = std::min(left, int(rng() % maxRun) + 1);
    if (zeros && rng() % 7 == 0) n = 0;
    runs.push_back(run(rng() % 256, rng() % 256, rng() % 256, alphas[rng() % 6], n));
    left -= n;
  }
  return runs;
}

// Every blend kernel this processor runs gives what the plain one gives, on dense stretches
// (runs of one pixel, now and then a longer or an empty one, or counts that differ) of every
// length, with the room ending anywhere.
TEST(Blend, EveryKernelAsThePlainOne) {
  std::mt19937 rng(11);
  const uint8_t alphas[] = {0, 255, 128, 1, 254};
  for (int iter = 0; iter < 2000; ++iter) {
    const int n = int(rng() % 40) + 1;
    std::vector<sbrun> b(n), f(n);
    for (int i = 0; i < n; ++i) {
      const int c = iter % 3 == 0 || rng() % 16 ? 1 : int(rng() % 3);
      b[i] = run(rng() % 256, rng() % 256, rng() % 256, rng() % 2 ? 255 : rng() % 256, c);
      f[i] = run(rng() % 256, rng() % 256, rng() % 256, alphas[rng() % 5], rng() % 24 ? c : c + 1);
    }
    const int most = int(rng() % (n + 1)), room = int(rng() % (n + 4));
    std::vector<sbrun> want(n, run(9, 9, 9, 9, 99));
    int wantPixels = -1;
    const int wantPairs = blendEqualRunsPlain(b.data(), f.data(), want.data(), most, room, &wantPixels);
    for (const BlendKernel& k : runnableBlendKernels()) {
      std::vector<sbrun> got(n, run(9, 9, 9, 9, 99));
      int pixels = -1;
      ASSERT_EQ(k.run(b.data(), f.data(), got.data(), most, room, &pixels), wantPairs) << k.name << " " << iter;
      ASSERT_EQ(pixels, wantPixels) << k.name << " " << iter;
      for (int i = 0; i < wantPairs; ++i) {
        ASSERT_EQ(expand({got[i]}), expand({want[i]})) << k.name << " " << iter << " pair " << i;
      }
    }
  }
}

TEST(ComposeRuns, MatchesPixelByPixel) {
  std::mt19937 rng(7);
  for (int iter = 0; iter < 3000; ++iter) {
    const int bgX = int(rng() % 40) + 1, fgX = int(rng() % 40) + 1;
    const int dX = int(rng() % (bgX + fgX - 1)) - fgX + 1;   // every overlapping placement
    const bool zeros = iter % 3 == 0;
    std::vector<sbrun> b = randomLine(rng, bgX, iter % 2 ? 3 : 12, zeros);
    std::vector<sbrun> f = randomLine(rng, fgX, iter % 4 ? 5 : 20, zeros);

    std::vector<Px> want = expand(b);
    const std::vector<Px> fp = expand(f);
    for (int x = std::max(dX, 0); x < std::min(dX + fgX, bgX); ++x) want[x] = over(want[x], fp[x - dX]);

    std::vector<sbrun> o(bgX);
    const int nb = int(b.size()), nf = int(f.size());
    const int no = composeRuns(b, f, o, dX, fgX, bgX);
    ASSERT_LE(no, bgX);
    ASSERT_LE(no, nb + nf + 1);   // one step per run of either line
    o.resize(no);
    for (const sbrun& s : o) ASSERT_GT(s.count, 0);
    ASSERT_EQ(expand(o), want) << "iteration " << iter << " dX " << dX << " bgX " << bgX
                               << " fgX " << fgX;
  }
}

TEST(ComposeRuns, UniformAreasCostOneRun) {
  // A foreground crossing three background runs, starting inside the first one.
  sbrun b[] = {run(10, 10, 10, 255, 100), run(20, 20, 20, 255, 100), run(30, 30, 30, 255, 100)};
  sbrun f[] = {run(0, 0, 0, 0, 150), run(5, 5, 5, 255, 30)};
  sbrun o[300];
  const int no = composeRuns(b, f, o, 50, 180, 300);
  const sbrun want[] = {run(10, 10, 10, 255, 50), run(10, 10, 10, 255, 50),
                        run(20, 20, 20, 255, 100), run(5, 5, 5, 255, 30),
                        run(30, 30, 30, 255, 70)};
  ASSERT_EQ(no, 5);
  for (int i = 0; i < no; ++i) {
    EXPECT_EQ(expand({o[i]}), expand({want[i]})) << "run " << i;
  }
}

// What a sink was given: the line numbers in order, and the lines' pixels, top line first.
struct Seen {
  std::vector<int> lines;
  std::vector<FixPixel> px;
  static void put(void* ctx, int line, std::span<const sbrun> runs) {
    Seen* s = static_cast<Seen*>(ctx);
    s->lines.push_back(line);
    for (const sbrun& r : runs)
      for (int i = 0; i < r.count; ++i) s->px.push_back({r.r, r.g, r.b, r.a});
  }
};

std::vector<FixPixel> stripes(int w, int h, int seed) {
  std::vector<FixPixel> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px.push_back({uint8_t(seed + 40 * y + (x / 3) * 7), uint8_t(seed * y), uint8_t(x), uint8_t(x % 4 ? 128 : 255)});
  return px;
}

// Merges b and f (open) into a new file and returns its pixels.
std::vector<FixPixel> merge(const TempDir& dir, const char* name, int16_t dX, int16_t dY, LineSink sink) {
  auto in = [&](const char* file) {
    Image* img = takeObj(newImage(IMAGE_KIND_TAV));
    EXPECT_EQ(img->openImage(img, dir.file(file).c_str(), 0), 0);
    EXPECT_EQ(img->prepReadImage(img, 0), 0);
    return img;
  };
  Image* bg = in("b");
  Image* fg = in("f");
  Image* out = takeObj(newImage(IMAGE_KIND_TAV));
  setTitle(out, "fusepic", "");
  out->xRes = bg->xRes;
  out->yRes = bg->yRes;
  EXPECT_EQ(out->creatImage(out, dir.file(name).c_str(), 0, IMG_RGBA8RUN), 0);
  EXPECT_EQ(out->prepWriteImage(out, 0), 0);
  mergeImages(bg, fg, out, dX, dY, sink);
  EXPECT_EQ(releaseImage(out), 0);
  dropObj(bg);
  dropObj(fg);
  return readNativeImage(readFile(dir.file(name))).pixels;
}

// Every output line goes through the sink, top line first, with its number and the pixels that
// are then written; a sink without put changes nothing.
TEST(MergeImages, HandsEveryLineToItsSink) {
  struct Case {
    const char* name;
    int16_t dX, dY;
  } cases[] = {
      {"background lines above, between and below", 3, 1},
      {"foreground lines above the background", -2, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    NativeDesc b, f;
    b.width = 12, b.height = 8, b.format = fixfmt::RUN6, b.pixels = stripes(12, 8, 5);
    f.width = 6, f.height = 5, f.format = fixfmt::RUN6, f.pixels = stripes(6, 5, 90);
    writeNativeImage(dir.file("b"), b);
    writeNativeImage(dir.file("f"), f);

    Seen seen;
    const std::vector<FixPixel> written = merge(dir, "o", c.dX, c.dY, {Seen::put, &seen});
    EXPECT_EQ(seen.lines, (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(seen.px, written);
    EXPECT_NE(written, b.pixels);   // the foreground is in it
    EXPECT_EQ(merge(dir, "plain", c.dX, c.dY, LineSink{}), written);
  }
}

}  // namespace
