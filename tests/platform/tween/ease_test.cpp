/*
 * Pins down evaluate(), which maps a curve and a time to a position, by comparing it with closed
 * forms worked out independently. Exact ends, hand-computed points, mirror symmetry, steady rise
 * and the extremes of the back, bounce and elastic curves have separate tests. Two constant tables
 * feed the loops: a flat list of curves, and the in, out and in-out curves grouped by shape. No
 * test changes shared state, so their order does not matter. The loops over tables report a
 * failing curve by its enum number.
 */
#include "platform/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace platform {
namespace {

// Linear plus three directions of ten shapes, 31 values. The end-point test walks this list, so a
// curve added to Ease is covered there once it is added here too.
constexpr Ease kAll[] = {Ease::Linear,     Ease::InSine,     Ease::OutSine,    Ease::InOutSine,
                         Ease::InQuad,     Ease::OutQuad,    Ease::InOutQuad,  Ease::InCubic,
                         Ease::OutCubic,   Ease::InOutCubic, Ease::InQuart,    Ease::OutQuart,
                         Ease::InOutQuart, Ease::InQuint,    Ease::OutQuint,   Ease::InOutQuint,
                         Ease::InExpo,     Ease::OutExpo,    Ease::InOutExpo,  Ease::InCirc,
                         Ease::OutCirc,    Ease::InOutCirc,  Ease::InBack,     Ease::OutBack,
                         Ease::InOutBack,  Ease::InElastic,  Ease::OutElastic, Ease::InOutElastic,
                         Ease::InBounce,   Ease::OutBounce,  Ease::InOutBounce};

// One shape in its three directions, which lets a test check one direction against another without
// knowing the formula.
struct Family {
    Ease in, out, inOut;
};
// Linear is absent because it has no separate directions to compare.
constexpr Family kFamilies[] = {
    {Ease::InSine, Ease::OutSine, Ease::InOutSine},
    {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
    {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
    {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
    {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},
    {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
    {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},
    {Ease::InBack, Ease::OutBack, Ease::InOutBack},
    {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
    {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
};

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    for (Ease e : kAll) {
        SCOPED_TRACE(static_cast<int>(e));
        // The comparison is exact on purpose. In-expo's form 2^(10t - 10) gives 1/1024 at t = 0,
        // so the ends cannot simply be left to the formula.
        EXPECT_EQ(evaluate(e, 0), 0.0f);
        EXPECT_EQ(evaluate(e, 1), 1.0f);
        // Time outside 0..1 is held at the ends.
        EXPECT_EQ(evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(evaluate(e, 1.5f), 1.0f);
    }
}

// Each value worked out by hand from the curve's closed form.
TEST(EaseTest, ValuesInsideTheCurve) {
    // The back curves' overshoot constant. In-out back uses it scaled by 1.525, so s2 is about
    // 2.595.
    const double s = 1.70158;
    const double s2 = s * 1.525;
    struct Case {
        Ease ease;
        float t;
        double expected;
    };
    // Out curves follow from 1 - in(1 - t): out-quad at 0.25 is 1 - 0.75^2 = 0.4375. The four
    // out-bounce times fall one in each of its parabolas, which join at 1/2.75, 2/2.75 and
    // 2.5/2.75.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3},
        {Ease::InSine, 0.5f, 1 - std::sqrt(0.5)},  // 1 - cos(pi/4)
        {Ease::OutSine, 0.5f, std::sqrt(0.5)},
        {Ease::InOutSine, 0.25f, (1 - std::sqrt(0.5)) / 2},
        {Ease::InQuad, 0.5f, 0.25},
        {Ease::OutQuad, 0.5f, 0.75},
        {Ease::OutQuad, 0.25f, 0.4375},
        {Ease::InOutQuad, 0.25f, 0.125},  // 2 t^2
        {Ease::InOutQuad, 0.75f, 0.875},
        {Ease::InCubic, 0.5f, 0.125},
        {Ease::OutCubic, 0.5f, 0.875},
        {Ease::InOutCubic, 0.25f, 0.0625},  // 4 t^3
        {Ease::InQuart, 0.5f, 0.0625},
        {Ease::OutQuart, 0.5f, 0.9375},
        {Ease::InOutQuart, 0.25f, 0.03125},  // 8 t^4
        {Ease::InQuint, 0.5f, 0.03125},
        {Ease::OutQuint, 0.5f, 0.96875},
        {Ease::InOutQuint, 0.75f, 1 - 0.015625},  // 1 - 16 (1-t)^5
        {Ease::InExpo, 0.5f, 0.03125},            // 2^(10t - 10)
        {Ease::OutExpo, 0.5f, 0.96875},
        {Ease::InOutExpo, 0.25f, 0.015625},  // 2^(20t - 10) / 2
        {Ease::InCirc, 0.5f, 1 - std::sqrt(0.75)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75)},
        {Ease::InOutCirc, 0.25f, (1 - std::sqrt(0.75)) / 2},
        {Ease::InBack, 0.5f, (s + 1) / 8 - s / 4},
        {Ease::OutBack, 0.5f, 1 - (s + 1) / 8 + s / 4},
        {Ease::InOutBack, 0.25f, 0.25 * ((s2 + 1) * 0.5 - s2) / 2},
        // 2^-5 sin((0.5 - 0.075) 2pi / 0.3) + 1, the sine's argument being 5pi/6 past 2pi.
        {Ease::OutElastic, 0.5f, 1 + 0.03125 * 0.5},
        {Ease::InElastic, 0.5f, -0.03125 * 0.5},
        // Period 0.45 over the whole curve: -2^-5 sin(-0.6125 * 2pi / 0.45) / 2, the angle
        // being -490 degrees.
        {Ease::InOutElastic, 0.25f, 0.03125 * std::sin(130 * std::numbers::pi / 180) / 2},
        {Ease::OutBounce, 0.5f, 0.765625},     // 7.5625 (t - 1.5/2.75)^2 + 0.75
        {Ease::OutBounce, 0.25f, 0.47265625},  // 7.5625 t^2
        {Ease::OutBounce, 0.9f, 0.988125},     // 7.5625 (t - 2.25/2.75)^2 + 0.9375
        {Ease::OutBounce, 0.95f, 0.98453125},  // 7.5625 (t - 2.625/2.75)^2 + 0.984375
        {Ease::InBounce, 0.5f, 1 - 0.765625},
        {Ease::InOutBounce, 0.25f, (1 - 0.765625) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ease " << static_cast<int>(c.ease) << " t " << c.t);
        // The tolerance absorbs float rounding, including that of times such as 0.3f which have no
        // exact binary form.
        EXPECT_NEAR(evaluate(c.ease, c.t), c.expected, 1e-5);
    }
}

TEST(EaseTest, InIsOutMirroredAndInOutJoinsTheTwoHalves) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(static_cast<int>(f.in));
        // Starts at 1 and stops at 39 because the two ends are compared exactly in the end-point
        // test.
        for (int i = 1; i < 40; ++i) {
            const float t = i / 40.0f;
            EXPECT_NEAR(evaluate(f.in, t), 1 - evaluate(f.out, 1 - t), 2e-5) << "t " << t;
            // In-out back overshoots 1.525 times further and in-out elastic has a period 1.5
            // times longer, so their halves are not the in and out curves.
            if (f.in != Ease::InElastic && f.in != Ease::InBack && t < 0.5f) {
                // The first half is the in curve squeezed to half its time and height: in-out quad
                // at 0.25 is in-quad(0.5) / 2 = 0.125. The next check covers the second half,
                // which is the same piece turned about the middle.
                EXPECT_NEAR(evaluate(f.inOut, t), evaluate(f.in, 2 * t) / 2, 2e-5) << "t " << t;
                EXPECT_NEAR(evaluate(f.inOut, 1 - t), 1 - evaluate(f.in, 2 * t) / 2, 2e-5)
                    << "t " << t;
            }
        }
    }
}

TEST(EaseTest, PlainCurvesRiseSteadilyWithinZeroToOne) {
    // Back and elastic are left out because they leave 0..1, and bounce because it falls back
    // between landings.
    const std::vector<Ease> plain = {
        Ease::Linear,     Ease::InSine,    Ease::OutSine,    Ease::InOutSine, Ease::InQuad,
        Ease::OutQuad,    Ease::InOutQuad, Ease::InCubic,    Ease::OutCubic,  Ease::InOutCubic,
        Ease::InQuart,    Ease::OutQuart,  Ease::InOutQuart, Ease::InQuint,   Ease::OutQuint,
        Ease::InOutQuint, Ease::InExpo,    Ease::OutExpo,    Ease::InOutExpo, Ease::InCirc,
        Ease::OutCirc,    Ease::InOutCirc};
    for (Ease e : plain) {
        float previous = 0;
        for (int i = 1; i <= 1000; ++i) {
            const float v = evaluate(e, i / 1000.0f);
            // Equal neighbours are allowed, since a curve may be so flat near an end that float
            // steps vanish. Starting from 0 also makes this the lower bound. ASSERT stops at the
            // first bad step instead of reporting up to a thousand.
            ASSERT_GE(v, previous) << "ease " << static_cast<int>(e) << " at " << i / 1000.0f;
            ASSERT_LE(v, 1.0f);
            previous = v;
        }
    }
}

// The minimum of (s + 1) t^3 - s t^2 lies at t = 2s / (3 (s + 1)), where it is
// -4 s^3 / (27 (s + 1)^2): about -0.1, the overshoot the constant 1.70158 is chosen for.
TEST(EaseTest, BackOvershootsByTenPercent) {
    const double s = 1.70158;
    const double tMin = 2 * s / (3 * (s + 1));
    const double vMin = -4 * s * s * s / (27 * (s + 1) * (s + 1));
    EXPECT_NEAR(vMin, -0.1, 1e-3);
    // The starting extremes lie on the wrong side of both curves, so the first sample at t = 0
    // replaces lowest, and highest is replaced once out-back rises above 0.
    float lowest = 1, lowestAt = 0, highest = 0, highestAt = 0;
    for (int i = 0; i <= 10000; ++i) {
        const float t = i / 10000.0f;
        if (evaluate(Ease::InBack, t) < lowest) {
            lowest = evaluate(Ease::InBack, t);
            lowestAt = t;
        }
        if (evaluate(Ease::OutBack, t) > highest) {
            highest = evaluate(Ease::OutBack, t);
            highestAt = t;
        }
    }
    EXPECT_NEAR(lowest, vMin, 1e-5);
    // The position gets a wider tolerance than the value: the curve is flat around its minimum
    // near t = 0.42, so rounding can shift which sample is lowest while hardly changing its
    // height.
    EXPECT_NEAR(lowestAt, tMin, 1e-3);
    EXPECT_NEAR(highest, 1 - vMin, 1e-5);
    EXPECT_NEAR(highestAt, 1 - tMin, 1e-3);
}

TEST(EaseTest, BounceStaysWithinZeroToOneAndTouchesZeroBetweenBounces) {
    for (int i = 0; i <= 1000; ++i) {
        const float t = i / 1000.0f;
        EXPECT_GE(evaluate(Ease::OutBounce, t), 0.0f);
        EXPECT_LE(evaluate(Ease::OutBounce, t), 1.0f);
    }
    // The first bounce lands at t = 1 / 2.75.
    EXPECT_NEAR(evaluate(Ease::OutBounce, 1 / 2.75f), 1.0f, 1e-5);
    // The second landing: 7.5625 (0.5 / 2.75)^2 + 0.75 = 1, as 2.75^2 is 7.5625. The next parabola
    // gives 1 here as well, so it does not matter which one rounding selects.
    EXPECT_NEAR(evaluate(Ease::OutBounce, 2 / 2.75f), 1.0f, 1e-5);
}

// With a period of 0.3 the crests of out-elastic lie at 0.15 and 0.45, where it reaches about
// 1.354 and 1.044.
TEST(EaseTest, ElasticSwingsPastTheEndValue) {
    // At t = 0.15 the sine is at its crest a quarter period after the phase shift, leaving the
    // envelope 2^(-10 t) alone; in-elastic mirrors it at t = 0.85.
    EXPECT_NEAR(evaluate(Ease::OutElastic, 0.15f), 1 + std::pow(2.0, -1.5), 1e-5);
    EXPECT_NEAR(evaluate(Ease::InElastic, 0.85f), -std::pow(2.0, -1.5), 1e-5);
    // A period later the next crest, smaller by 2^-3.
    EXPECT_NEAR(evaluate(Ease::OutElastic, 0.45f), 1 + std::pow(2.0, -4.5), 1e-5);
}

}  // namespace
}  // namespace platform
