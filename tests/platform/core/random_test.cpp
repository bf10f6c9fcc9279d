#include "platform/random/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <vector>

namespace platform {
namespace {

// A mixed run of both ranges, as game code draws them.
std::vector<double> draws(Random& r, int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(i % 3 == 0 ? r.range(0, 1000) : r.range(-5.0f, 5.0f));
    }
    return out;
}

TEST(CoreRandomTest, TheSameSeedGivesTheSameSequence) {
    Random a(42), b(42), c(43);
    const auto first = draws(a, 300);
    EXPECT_EQ(first, draws(b, 300));
    EXPECT_NE(first, draws(c, 300));

    // Reseeding starts the sequence over, whatever was drawn before.
    c.reseed(42);
    EXPECT_EQ(draws(c, 300), first);
}

TEST(CoreRandomTest, FloatRangeIncludesBothEnds) {
    // Four float steps wide: each end owns an eighth of the draws; a mapping that leaves
    // either end out, or strays past one, shows at once.
    const float min = 1.0f;
    const float max =
        std::nextafter(std::nextafter(std::nextafter(std::nextafter(min, 2.f), 2.f), 2.f), 2.f);
    for (std::uint32_t seed : {1u, 2u, 99u}) {
        Random r(seed);
        int atMin = 0, atMax = 0;
        constexpr int kDraws = 4000;
        for (int i = 0; i < kDraws; ++i) {
            const float v = r.range(min, max);
            ASSERT_GE(v, min);
            ASSERT_LE(v, max);
            atMin += v == min;
            atMax += v == max;
        }
        // Expected 500 each; the bounds are over six standard deviations away.
        EXPECT_GT(atMin, 370) << "seed " << seed;
        EXPECT_LT(atMin, 630) << "seed " << seed;
        EXPECT_GT(atMax, 370) << "seed " << seed;
        EXPECT_LT(atMax, 630) << "seed " << seed;
    }
}

TEST(CoreRandomTest, FloatRangeIsUniformAndStaysInside) {
    struct Case {
        float min, max;
    };
    for (const Case k : {Case{0, 1}, Case{-3, 7}, Case{100, 100.5f}, Case{-2, -1}}) {
        Random r(7);
        std::array<int, 10> buckets{};
        constexpr int kDraws = 100000;
        for (int i = 0; i < kDraws; ++i) {
            const float v = r.range(k.min, k.max);
            ASSERT_GE(v, k.min);
            ASSERT_LE(v, k.max);
            const int b = static_cast<int>((v - k.min) / (k.max - k.min) * 10);
            ++buckets[std::min(b, 9)];
        }
        for (int b = 0; b < 10; ++b) {
            // 10000 expected, standard deviation 95.
            EXPECT_NEAR(buckets[b], kDraws / 10, 500)
                << "[" << k.min << ", " << k.max << "] bucket " << b;
        }
    }
    Random r(3);
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
}

TEST(CoreRandomTest, IntRangeIsHalfOpenAndUniform) {
    struct Case {
        int min, max;
    };
    for (const Case k : {Case{0, 6}, Case{-3, 2}, Case{10, 11}, Case{-1000, 1000}}) {
        Random r(11);
        std::map<int, int> seen;
        const int span = k.max - k.min;
        const int draws = 2000 * span;
        for (int i = 0; i < draws; ++i) {
            const int v = r.range(k.min, k.max);
            ASSERT_GE(v, k.min);
            ASSERT_LT(v, k.max);
            ++seen[v];
        }
        EXPECT_EQ(static_cast<int>(seen.size()), span) << "[" << k.min << ", " << k.max << ")";
        for (const auto& [value, count] : seen) {
            // 2000 expected, standard deviation under 45.
            EXPECT_NEAR(count, 2000, 300) << value;
        }
    }
}

TEST(CoreRandomTest, EmptyIntRangeReturnsMin) {
    Random r(5);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(r.range(5, 5), 5);
        EXPECT_EQ(r.range(5, 3), 5);
        EXPECT_EQ(r.range(INT_MIN, INT_MIN), INT_MIN);
    }
}

TEST(CoreRandomTest, IntRangeAtTheLimitsOfInt) {
    Random r(8);
    bool negative = false, positive = false;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(r.range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
        const int v = r.range(INT_MIN, INT_MAX);
        EXPECT_NE(v, INT_MAX);
        negative |= v < -(1 << 30);
        positive |= v > (1 << 30);
    }
    // The whole span is used, not just part of it.
    EXPECT_TRUE(negative);
    EXPECT_TRUE(positive);
}

}  // namespace
}  // namespace platform
