// The merge: the blend of one colour over another, composing a line run against run (checked
// pixel by pixel against a plain expansion of both lines), and the lines it hands to its sink.
// The merge links without the display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The eight-pair kernels on stream items: groups of runs of one pixel, with now and then a run
// of another length, or colours that blend to the colour before them (alpha 0 over equal
// backgrounds, opaque equal foregrounds), where every kernel must stop at the same group.
TEST(Blend, EverySingleItemKernelAsThePlainOne) {
  std::mt19937 rng(5);
  for (int iter = 0; iter < 3000; ++iter) {
    const int groups = int(rng() % 6) + 1, n = 8 * groups;
    std::vector<uint8_t> b(6 * n), f(6 * n);
    for (int i = 0; i < n; ++i) {
      // Now and then the colour before: alpha 0 over it, or one opaque colour twice.
      const bool same = i > 0 && rng() % 48 == 0;
      const uint32_t bc = same ? loadPix(&b[6 * (i - 1)]) : uint32_t(rng());
      const uint32_t fc = same ? (rng() % 2 ? 0u : 0xFF102030u) : uint32_t(rng()) | (rng() % 4 ? 0u : 0xFF000000u);
      storePix(&b[6 * i], bc);
      storePix(&f[6 * i], fc);
      b[6 * i + 4] = f[6 * i + 4] = 1;
      b[6 * i + 5] = f[6 * i + 5] = 0;
      // Now and then a count of 0, 2 or 256 on one side.
      if (rng() % 64 == 0) (rng() % 2 ? b : f)[6 * i + 4 + int(rng() % 2)] = uint8_t(rng() % 2 ? 0 : 2);
    }
    const uint32_t start = rng() % 8 ? uint32_t(rng()) : 0;
    std::vector<uint8_t> want(6 * n, 0xAA);
    uint32_t wantPrev = start;
    const int wantGroups = blendSingleItemsPlain(b.data(), f.data(), want.data(), groups, &wantPrev);
    for (const SingleBlendKernel& k : runnableSingleBlendKernels()) {
      std::vector<uint8_t> got(6 * n, 0xAA);
      uint32_t prev = start;
      ASSERT_EQ(k.run(b.data(), f.data(), got.data(), groups, &prev), wantGroups) << k.name << " " << iter;
      ASSERT_EQ(prev, wantPrev) << k.name << " " << iter;
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + 48 * wantGroups, want.begin())) << k.name << " " << iter;
    }
    // The plain kernel itself against the rule, item by item.
    uint32_t before = start;
    for (int i = 0; i < 8 * wantGroups; ++i) {
      sbrun bb, ff;
      memcpy(&bb, &b[6 * i], 6);
      memcpy(&ff, &f[6 * i], 6);
      ASSERT_EQ(bb.count, 1);
      ASSERT_EQ(ff.count, 1);
      const Px o = over({bb.r, bb.g, bb.b, bb.a}, {ff.r, ff.g, ff.b, ff.a});
      ASSERT_EQ((Px{want[6 * i], want[6 * i + 1], want[6 * i + 2], want[6 * i + 3]}), o) << iter << " item " << i;
      ASSERT_EQ(want[6 * i + 4] | want[6 * i + 5] << 8, 1);
      ASSERT_NE(loadPix(&want[6 * i]), before);
      before = loadPix(&want[6 * i]);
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


// A picture for the merge in the streams: runs of 1 to maxRun pixels, colours from a small set
// where `few` (so that neighbours and blends repeat and the output runs merge), alphas 0, 255
// and between.
NativeDesc runPicture(int w, int h, unsigned seed, int maxRun, bool few) {
  std::mt19937 rng(seed);
  const uint8_t alphas[] = {0, 255, 128, 1, 254};
  NativeDesc d;
  d.width = w, d.height = h, d.format = fixfmt::RUN6;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      const int n = std::min(w - x, int(rng() % maxRun) + 1);
      const FixPixel c = few ? FixPixel{uint8_t(rng() % 2 * 90), 7, 7, alphas[rng() % 5]}
                             : FixPixel{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
      for (int i = 0; i < n; ++i, ++x) d.pixels.push_back(c);
    }
  }
  return d;
}

struct Written {
  std::vector<FixPixel> pixels;
  std::vector<std::vector<FixRun>> runs;
};

// The merge of b and f (written in dir) into a new file, through lists (a sink that takes
// nothing) or in the streams (no sink): the pixels and the runs stored.
Written mergeBy(const TempDir& dir, bool lists, int16_t dX, int16_t dY) {
  static auto ignore = [](void*, int, std::span<const sbrun>) {};
  merge(dir, lists ? "lists" : "streams", dX, dY, lists ? LineSink{ignore, nullptr} : LineSink{});
  const NativeFile file = readNativeImage(readFile(dir.file(lists ? "lists" : "streams")));
  return {file.pixels, file.runs};
}

// The merge in the streams writes the runs the merge through lists writes: the longest runs of
// one colour, over lines far longer than a stream load, with the foreground on every side.
TEST(MergeImages, InTheStreamsAsInLists) {
  struct Case {
    const char* name;
    int bw, bh, fw, fh;
    int16_t dX, dY;
    int maxRun;
    bool few;
  } cases[] = {
      {"noise of one-pixel runs, lines past a load", 7000, 5, 7000, 5, 0, 0, 1, false},
      {"noise, the foreground moved in on both sides", 3000, 9, 2000, 7, 333, 1, 1, false},
      {"runs that merge", 900, 12, 700, 10, -50, -3, 3, true},
      {"long runs, the foreground sticking out", 500, 20, 800, 30, -100, -4, 40, true},
      {"a narrow foreground low down", 5000, 8, 3, 2, 4997, 6, 2, false},
      {"mixed lengths", 4000, 6, 4000, 6, 1, 0, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeNativeImage(dir.file("b"), runPicture(c.bw, c.bh, 3, c.maxRun, c.few));
    writeNativeImage(dir.file("f"), runPicture(c.fw, c.fh, 4, c.maxRun, c.few));
    const Written lists = mergeBy(dir, true, c.dX, c.dY);
    const Written streams = mergeBy(dir, false, c.dX, c.dY);
    ASSERT_EQ(lists.pixels.size(), size_t(c.bw) * c.bh);
    EXPECT_EQ(streams.pixels, lists.pixels);
    EXPECT_EQ(streams.runs, lists.runs);
  }
}

// How a merge that fails ends: its exit code and its messages, run in a child process.
std::string failure(const TempDir& dir, bool lists, int16_t dX, int16_t dY) {
  const std::string errName = dir.file(lists ? "lists.err" : "streams.err");
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    mergeBy(dir, lists, dX, dY);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ": " + readFile(errName);
}

// A damaged input is reported as reading whole lines reports it: where both inputs are damaged
// in one line, the foreground's fault, wherever in the line the background's lies.
TEST(MergeImages, DamageIsReportedAsReadingWholeLinesReportsIt) {
  const FixPixel grey{50, 50, 50, 255}, half{10, 10, 10, 128};
  auto line = [](FixPixel p, std::vector<int> counts) {
    std::vector<FixRun> runs;
    for (int k : counts) runs.push_back({p, k});
    return runs;
  };
  const std::vector<FixRun> good = line(grey, {4, 4, 4, 4}), fine = line(half, {8, 8});
  struct Case {
    const char* name;
    std::vector<std::vector<FixRun>> back, fore;
    int cutBack;   // bytes cut off the background's end
    std::string want;
  } cases[] = {
      {"a foreground run past the end", {good, good, good}, {fine, line(half, {8, 9})}, 0,
       "exit 13: TAVfstrm2sbrun: Error run of 9 pixels past the scanline end (8 left)\n"
       "fusepic: Error in foreground at scanline 0\n"},
      {"a background run of no pixels", {good, line(grey, {4, 0, 12}), good}, {fine, fine}, 0,
       "exit 13: TAVfstrm2sbrun: Error run of length 0\nfusepic: Error in background at scanline 1\n"},
      {"both, the background's first in the line", {good, good, line(grey, {0, 16})},
       {fine, line(half, {8, 9})}, 0,
       "exit 13: TAVfstrm2sbrun: Error run of 9 pixels past the scanline end (8 left)\n"
       "fusepic: Error in foreground at scanline 0\n"},
      {"the background cut inside a run, the foreground damaged later in the line", {good, good, good},
       {fine, line(half, {15, 5})}, 20,
       "exit 13: TAVfstrm2sbrun: Error run of 5 pixels past the scanline end (1 left)\n"
       "fusepic: Error in foreground at scanline 0\n"},
      {"the background cut inside a run", {good, good, good}, {fine, fine}, 20,
       "exit 13: fileFill: extra bytes at EOF\nTAVfstrm2sbrun: Error in file read\n"
       "fusepic: Error in background at scanline 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    NativeDesc b, f;
    b.width = 16, b.height = int(c.back.size()), b.format = fixfmt::RUN6, b.runs = c.back;
    f.width = 16, f.height = int(c.fore.size()), f.format = fixfmt::RUN6, f.runs = c.fore;
    std::string bytes = makeNativeImage(b);
    bytes.resize(bytes.size() - size_t(c.cutBack));
    writeFile(dir.file("b"), bytes);
    writeNativeImage(dir.file("f"), f);
    // The foreground's two lines meet the background's lines 1 and 0 (dY 1).
    EXPECT_EQ(failure(dir, true, 0, 1), c.want);
    EXPECT_EQ(failure(dir, false, 0, 1), c.want);
  }
}
}  // namespace
