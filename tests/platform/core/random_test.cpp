/*
 * Checks that integer ranges exclude their upper bound, come out roughly even and repeat for an
 * equal seed.
 */
#include "platform/core/random.h"

#include <gtest/gtest.h>
#include <map>

namespace siren {
namespace {

TEST(Random, RangeIsHalfOpenAndCoversEveryValue) {
    Random r(42);
    std::map<int, int> seen;
    for (int i = 0; i < 20000; ++i) {
        const int v = r.range(1000, 1010);
        ASSERT_GE(v, 1000);
        ASSERT_LT(v, 1010);
        ++seen[v];
    }
    EXPECT_EQ(seen.size(), 10u);
    for (auto& [v, n] : seen)
        EXPECT_GT(n, 1700) << v; // about 2000 each
    // An empty or reversed range returns its lower bound.
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(5, 3), 5);
    // The full int range does not overflow.
    const int wide = r.range(INT32_MIN, INT32_MAX);
    // The span of 4294967295 does not fit in an int, yet the upper bound must still be excluded.
    EXPECT_LT(wide, INT32_MAX);
}

TEST(Random, SameSeedSameSequence) {
    Random a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const int x = a.range(0, 1000000);
        EXPECT_EQ(x, b.range(0, 1000000));
        differs |= x != c.range(0, 1000000);
    }
    // One difference in 100 draws is enough, since single draws may coincide.
    EXPECT_TRUE(differs);
}

} // namespace
} // namespace siren
