// Vertex lists: construction, the numeric forms and their conversions, fixed point from bits.
#include <bit>
#include <cmath>
#include <limits>

#include "tests/scene/SceneTest.h"

namespace {

using VertLists = SceneTest;

// An empty list is valid and has no data and no flags. With vertices, the constructor adds bit 0
// to the caller's flags, so 0x20 becomes 0x21, and 1 x 3 x 4 gives 12 bytes.
TEST_F(VertLists, Construction) {
  auto empty = hold(newVertList(0, 6, 4, VL_FLOAT, 0));
  EXPECT_EQ(empty->data, nullptr);
  EXPECT_EQ(empty->flags, 0);
  auto few = hold(newVertList(1, 3, 4, VL_FLOAT, 0x20));
  EXPECT_EQ(few->flags, 0x21);
  EXPECT_EQ(getVertListSize(few.get()), 12);
  EXPECT_EQ(errOf([] { EXPECT_EQ(newVertList(5, 0, 4, 2, 0), nullptr); }),
            "newVertList: illegal numVerts (5), numVars (0), or varSize (4)\n");
  EXPECT_EQ(errOf([] { EXPECT_EQ(newVertList(-1, 6, 4, 2, 0), nullptr); }),
            "newVertList: illegal numVerts (-1), numVars (6), or varSize (4)\n");
  // Each argument is acceptable alone, but the product does not fit 32 bits. The exact figure in
  // the message requires the size to be computed in a wider type before it is checked.
  EXPECT_EQ(errOf([] { EXPECT_EQ(newVertList(32767, 32767, 32767, 2, 0), nullptr); }),
            "newVertList: list too big (35181150961663 bytes)\n");
}

struct Conversion {
  const char* name;
  int from, to;
  std::vector<double> in;   // as the fixture writes them in the from form
  std::vector<double> out;  // read back in the to form
};

class Convert : public SceneTest, public testing::WithParamInterface<Conversion> {};

TEST_P(Convert, ValuesInTheNewForm) {
  const Conversion& c = GetParam();
  // Two values make a vertex, so each case has to list an even number of them.
  PacketIn in(packet(10, 0, 0, vertListPayload({.form = c.from, .numVars = 2, .values = c.in})));
  auto vl = hold(getVertList(in.s, in.hdr.numBytes));
  ASSERT_TRUE(vl);
  // Taken after the list is read, so the difference below counts only what the conversion itself
  // allocates. Ten 16-bit values grow from 20 to 40 bytes, a difference of 20.
  int32_t before = byteCnt;
  EXPECT_EQ(convVertList(vl.get(), c.to | 0x300), 0);  // only the low 8 bits count
  EXPECT_EQ(vl->type, c.to);
  EXPECT_EQ(vl->varSize, c.to == VL_SHORT ? 2 : 4);
  // Only the 16-bit form widens: a new buffer of 4 bytes a value; the others stay in place.
  EXPECT_EQ(byteCnt - before, c.from == VL_SHORT ? static_cast<int32_t>(c.in.size()) * 2 : 0);
  PacketOut out;
  ASSERT_EQ(putVertListPac(out.s, vl.get(), 0), 0);
  VertsRead back = readVerts(out.packets().at(0).payload);
  EXPECT_EQ(back.values, c.out);
}

// The two ways to 16 bits round differently: from float -2.9 is cut towards zero to -2, while from
// fixed point -2.5 goes down to -3 and -0.25 to -1. Large floats keep their low 16 bits, so
// 70000.7 gives 70000 - 65536 = 4464. From float to fixed, 3.0e-5 is 1.97 steps of 1/65536 and is
// cut to one.
INSTANTIATE_TEST_SUITE_P(
    VertLists, Convert,
    testing::Values(
        Conversion{"FixedToFloat", 1, 2, {1.5, -0.5, 32767.5, -32768}, {1.5, -0.5, 32767.5, -32768}},
        Conversion{"FloatToFixed", 2, 1, {1.5, -1.5, 0.5, 3.0e-5}, {1.5, -1.5, 0.5, 1 / 65536.0}},
        Conversion{"FloatToShort", 2, 3, {2.9, -2.9, 70000.7, -1e20}, {2, -2, 4464, 0}},
        Conversion{"FixedToShort", 1, 3, {2.5, -2.5, -0.25, 0}, {2, -3, -1, 0}},
        Conversion{
            "ShortToFloat", 3, 2, {-32768, 7, 0, 32767, 1, 2, 3, 4, 5, 6}, {-32768, 7, 0, 32767, 1, 2, 3, 4, 5, 6}}),
    [](const testing::TestParamInfo<Conversion>& i) { return std::string(i.param.name); });

TEST_F(VertLists, ConversionsRefused) {
  auto vl = hold(newVertList(1, 2, 2, VL_SHORT, 0));
  vertShorts(vl.get())[0] = 5;
  EXPECT_EQ(errOf([&] { EXPECT_EQ(convVertList(vl.get(), VL_FIXED), 1); }),
            "convVertList: unknown conversion (3 -> 1)\n");
  EXPECT_EQ(convVertList(vl.get(), VL_SHORT), 0);  // the same form: nothing to do
  EXPECT_EQ(vl->type, VL_SHORT);
  EXPECT_EQ(vertShorts(vl.get())[0], 5);
  // A float list of 2-byte values would be read past its data.
  auto odd = hold(newVertList(1, 2, 2, VL_FLOAT, 0));
  EXPECT_EQ(errOf([&] { EXPECT_EQ(convVertList(odd.get(), VL_SHORT), 1); }),
            "convVertList: varSize (2) does not fit type (2)\n");
  EXPECT_EQ(odd->varSize, 2);
}

// Results are cut towards zero and held at the ends of the 32-bit range, and a NaN gives 0. The
// float nearest to 32767.99 is 16777211 / 512, and times 65536 that is 2147483008. -32768 fits
// exactly, while +32768 is one step too far and gives INT32_MAX.
TEST(FastFix, BitsToFixedPoint) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float f;
    int32_t fixed;
  } cases[] = {{0.0f, 0},
               {-0.0f, 0},
               {1.0f, 65536},
               {1.5f, 98304},
               {-1.5f, -98304},
               {0.5f, 32768},
               {3.0e-5f, 1},
               {1e-10f, 0},
               {32767.99f, 2147483008},
               {-32768.0f, INT32_MIN},
               {32768.0f, INT32_MAX},
               {1e30f, INT32_MAX},
               {-1e30f, INT32_MIN},
               {inf, INT32_MAX},
               {-inf, INT32_MIN},
               {std::bit_cast<float>(0x7fc00001u), 0},
               {std::bit_cast<float>(1u), 0}};
  for (const auto& c : cases) EXPECT_EQ(fastFix(&c.f), c.fixed) << c.f;
}

}  // namespace
