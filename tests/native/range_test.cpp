#include <gtest/gtest.h>

#include "module/range.h"

namespace {

struct RangeCase {
    const char* what;
    uint64_t size, offset, end1, end2, block;
    uint64_t start, length;
};

const RangeCase kCases[] = {
    {"no block, offset 0: whole file", 100, 0, 7, 9, 0, 0, 100},
    {"no block, from the cursor", 100, 40, 0, 0, 0, 40, 60},
    {"no block, offset at the end", 100, 100, 0, 0, 0, 100, 0},
    {"no block, offset past the end wraps", 100, 101, 0, 0, 0, 101, UINT64_MAX},
    {"block in order", 100, 5, 10, 19, 10, 10, 10},
    {"block ends swapped start at the lesser", 100, 5, 19, 10, 10, 10, 10},
    {"block length as given, not from the ends", 100, 0, 10, 19, 3, 10, 3},
    {"block ends equal", 100, 0, 42, 42, 1, 42, 1},
    {"block ends compared unsigned", 100, 0, UINT64_MAX, 1, 5, 1, 5},
    {"block of 2^32 bytes", 1ull << 40, 0, 0, 0xFFFFFFFF, 1ull << 32, 0, 1ull << 32},
};

class RangeRules : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeRules, StartAndLength) {
    const RangeCase& c = GetParam();
    const sumvane::range::Range r = sumvane::range::Compute(c.size, c.offset, c.end1, c.end2, c.block);
    EXPECT_EQ(r.start, c.start) << c.what;
    EXPECT_EQ(r.length, c.length) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, RangeRules, ::testing::ValuesIn(kCases));

TEST(RangeRules, SmallRangeLimit) {
    EXPECT_TRUE(sumvane::range::IsSmall(0));
    EXPECT_TRUE(sumvane::range::IsSmall(8192));
    EXPECT_FALSE(sumvane::range::IsSmall(8193));
    // 2^32 + 100 has low 32 bits below 8192 but is no small range.
    EXPECT_FALSE(sumvane::range::IsSmall((1ull << 32) + 100));
    EXPECT_FALSE(sumvane::range::IsSmall(1ull << 32));
}

}  // namespace
