// The accounted vector: its growth, its entries and its blocks.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/AccVector.h"

namespace {

// It starts at the capacity its user gives and doubles, keeps its entries in order through
// every growth, and gives everything back. The old block goes only after the new one is made,
// so the peak holds both.
TEST(AccVector, GrowsByDoublingAndGivesItsBlocksBack) {
  const int32_t base = byteCnt;
  AccVector<int32_t> v;
  std::vector<int32_t> caps;
  for (int32_t i = 0; i < 20; ++i) {
    v.push(i * 7, 5);
    if (caps.empty() || caps.back() != v.cap) caps.push_back(v.cap);
  }
  EXPECT_EQ(caps, (std::vector<int32_t>{5, 10, 20}));
  ASSERT_EQ(v.count, 20);
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(v.items[i], i * 7) << i;
  EXPECT_EQ(byteCnt - base, 20 * 4);

  highCnt = byteCnt;
  v.push(-1, 5);
  EXPECT_EQ(v.cap, 40);
  EXPECT_EQ(highCnt - base, (20 + 40) * 4);
  EXPECT_EQ(v.items[19], 133);
  EXPECT_EQ(v.items[20], -1);

  v.release();
  EXPECT_EQ(byteCnt, base);
  EXPECT_EQ(v.items, nullptr);
  EXPECT_EQ(v.count + v.cap, 0);

  // Room given up front is used before the first capacity.
  v.reserve(3);
  for (int32_t i = 0; i < 4; ++i) v.push(i, 5);
  EXPECT_EQ(v.cap, 6);
  v.reserve(2);   // never shrinks
  EXPECT_EQ(v.cap, 6);
  EXPECT_EQ(v.items[3], 3);
  // Scratch growth doubles, or jumps to a larger need at once; entries stay.
  v.grow(7);
  EXPECT_EQ(v.cap, 12);
  v.grow(30);
  EXPECT_EQ(v.cap, 30);
  EXPECT_EQ(v.items[3], 3);
  v.release();
  EXPECT_EQ(byteCnt, base);
}

}  // namespace
