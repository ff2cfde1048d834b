// The merge's building blocks: the blend of one colour over another, and composing a line
// run against run, checked pixel by pixel against a plain expansion of both lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tools/fusepic/merge.h"
#include "tools/fusepic/show.h"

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
    const int no = composeRuns(b.data(), nb, f.data(), nf, o.data(), dX, fgX, bgX);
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
  const int no = composeRuns(b, 3, f, 2, o, 50, 180, 300);
  const sbrun want[] = {run(10, 10, 10, 255, 50), run(10, 10, 10, 255, 50),
                        run(20, 20, 20, 255, 100), run(5, 5, 5, 255, 30),
                        run(30, 30, 30, 255, 70)};
  ASSERT_EQ(no, 5);
  for (int i = 0; i < no; ++i) {
    EXPECT_EQ(expand({o[i]}), expand({want[i]})) << "run " << i;
  }
}

TEST(Shrink, HeldToItsRange) {
  const int cases[][2] = {{20, 13}, {13, 13}, {-3, 0}, {0, 0}, {5, 5}};
  for (const auto& c : cases) EXPECT_EQ(clampShrink(c[0]), c[1]) << c[0];
}

}  // namespace
