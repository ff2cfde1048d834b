// scalepic's row kernels: every path this processor runs, the plain one included, against the
// mix written out per byte, on random rows of odd widths (so every vector path also ends in
// its tail) and on the column tables of real resizes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tools/scalepic/rowKernels.h"

namespace {

uint8_t mix(int p, int q, int w) { return uint8_t((p * (256 - w) + q * w) / 256); }

rgba8 mixPx(rgba8 p, rgba8 q, int w) {
  return rgba8{mix(p.r, q.r, w), mix(p.g, q.g, w), mix(p.b, q.b, w), mix(p.a, q.a, w)};
}

bool same(const rgba8& a, const rgba8& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

std::vector<rgba8> randomRow(std::mt19937& rng, int n) {
  std::vector<rgba8> row(static_cast<size_t>(n));
  for (rgba8& p : row) {
    uint32_t v = rng();
    p = rgba8{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  }
  return row;
}

// Runs across with the given table on row (inX pixels plus a spare one) and checks each column.
void checkAcross(const RowKernels& k, const std::vector<rgba8>& row, std::vector<uint16_t> left,
                 std::vector<uint16_t> weight) {
  const int n = int(left.size());
  std::vector<rgba8> out(size_t(n) + 1, rgba8{1, 2, 3, 4});
  k.across(row.data(), out.data(), ColumnTable{left.data(), weight.data()}, n);
  for (int i = 0; i < n; ++i) {
    const rgba8 want = mixPx(row[left[size_t(i)]], row[left[size_t(i)] + 1u], weight[size_t(i)]);
    ASSERT_TRUE(same(out[size_t(i)], want)) << k.name << " column " << i << " of " << n;
  }
  EXPECT_TRUE(same(out[size_t(n)], rgba8{1, 2, 3, 4})) << k.name << ": wrote past " << n;
}

TEST(RowKernels, EveryPathMixesAsTheRuleSays) {
  ASSERT_STREQ(runnableRowKernels()[0]->name, "plain");
  std::mt19937 rng(7);
  for (const RowKernels* k : runnableRowKernels()) {
    for (int n : {1, 3, 5, 7, 9, 11, 15, 17, 31, 33, 63, 1001}) {
      SCOPED_TRACE(testing::Message() << k->name << " width " << n);
      // Across: random pairs and weights, 0 and 256 among them.
      const int inX = n + 2;
      std::vector<rgba8> row = randomRow(rng, inX);
      std::vector<uint16_t> left(static_cast<size_t>(n)), weight(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        left[size_t(i)] = uint16_t(rng() % uint32_t(inX - 1));
        weight[size_t(i)] = uint16_t(i % 5 == 0 ? 0 : i % 5 == 1 ? 256 : rng() % 257);
      }
      checkAcross(*k, row, left, weight);

      // Down: two random rows, every weight from 1 to 255 over the widths.
      std::vector<rgba8> a = randomRow(rng, n), b = randomRow(rng, n), out(size_t(n) + 1);
      for (uint32_t w : {1u, 2u, 127u, 128u, 129u, 254u, 255u, uint32_t(1u + rng() % 255)}) {
        out[size_t(n)] = rgba8{9, 9, 9, 9};
        k->down(a.data(), b.data(), out.data(), n, w);
        for (int i = 0; i < n; ++i)
          ASSERT_TRUE(same(out[size_t(i)], mixPx(a[size_t(i)], b[size_t(i)], int(w)))) << "w " << w << " pixel " << i;
        EXPECT_TRUE(same(out[size_t(n)], rgba8{9, 9, 9, 9}));
      }
    }
  }
}

// The tables of enlargements and reductions, which end on the line's last pair with weight 256,
// and of a line of one pixel, paired with the spare one.
TEST(RowKernels, ColumnTablesOfResizesStayOnTheLine) {
  std::mt19937 rng(11);
  struct Case {
    int inX, outX;
  };
  for (Case c : {Case{2, 3}, Case{5, 17}, Case{4096, 2047}, Case{333, 1001}, Case{1001, 333}, Case{1, 9}}) {
    const float scale = c.outX < 2 ? 0.0f : float((long double)(c.inX - 1) / (long double)(c.outX - 1));
    std::vector<uint16_t> left(size_t(c.outX)), weight(size_t(c.outX));
    makeColumns(ColumnTable{left.data(), weight.data()}, c.inX, c.outX, scale);
    std::vector<rgba8> row = randomRow(rng, c.inX < 2 ? 2 : c.inX);
    for (int i = 0; i < c.outX; ++i) ASSERT_LT(left[size_t(i)] + 1, int(row.size())) << i;
    EXPECT_EQ(left[0], 0);
    EXPECT_EQ(weight[0], 0);
    if (c.inX > 1) {
      EXPECT_EQ(left.back(), c.inX - 2);
      EXPECT_EQ(weight.back(), 256);
    }
    for (const RowKernels* k : runnableRowKernels()) {
      SCOPED_TRACE(testing::Message() << k->name << " " << c.inX << " to " << c.outX);
      checkAcross(*k, row, left, weight);
    }
  }
}

}  // namespace
