#include "platform/audio/soft_clip.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/audio/master_limiter.h"

namespace platform {
namespace {

TEST(SoftClip, PassesTheMixUnderTheKneeAndBendsLouderSamplesUnderTheCeiling) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        float low, high;  // where the output must lie
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {0.25f, 0.25f, 0.25f},
        {-0.5f, -0.5f, -0.5f},
        {kSoftClipKnee, kSoftClipKnee, kSoftClipKnee},
        {0.75f, 0.73f, 0.75f},  // just over the knee: barely bent
        {1.0f, 0.8f, kMasterCeiling},
        {-4.0f, -kMasterCeiling, -0.88f},
        {16.0f, 0.88f, kMasterCeiling},
        {1e30f, 0.88f, kMasterCeiling},
        {inf, 0.88f, kMasterCeiling},
        {-inf, -kMasterCeiling, -0.88f},
        {std::nanf(""), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const float out = softClip(c.in);
        EXPECT_GE(out, c.low);
        EXPECT_LE(out, c.high);
        EXPECT_LT(std::fabs(out), kMasterCeiling) << "never on the ceiling itself";
    }
}

TEST(SoftClip, TheCurveRisesWithoutAStepAndMapsItsRangeOntoTheSamples) {
    constexpr float range = 16;
    const std::vector<float> curve = softClipCurve(16385, range);
    ASSERT_EQ(curve.size(), 16385u);
    EXPECT_EQ(curve.front(), softClip(-range));
    EXPECT_EQ(curve.back(), softClip(range));
    EXPECT_EQ(curve[8192], 0.0f) << "the middle point is silence";
    const float step = 2 * range / 16384;
    for (std::size_t i = 1; i < curve.size(); ++i) {
        ASSERT_GE(curve[i], curve[i - 1]) << i;
        // Slope 1 under the knee and below 1 over it: no jump anywhere.
        ASSERT_LE(curve[i] - curve[i - 1], step * 1.001f) << i;
    }
    // A quiet sample, scaled down by the range as the shaper sees it, comes out as it was.
    const float quiet = 0.5f;
    const double at = (quiet / range + 1) / 2 * 16384;
    const auto below = static_cast<std::size_t>(at);
    const double between = curve[below] + (at - double(below)) * (curve[below + 1] - curve[below]);
    EXPECT_NEAR(between, quiet, 1e-5);
}

}  // namespace
}  // namespace platform
