/*
 * Feeds synthetic stereo signals through the master limiter and checks what comes out against
 * kMasterCeiling or against the input. Each signal is computed per frame and channel, then run in
 * blocks through a new limiter, so no gain or delayed audio carries over from one run to the next.
 * Buffers are interleaved, so a frame position is doubled to index a sample. The output is as long
 * as the input but late by latencyFrames, and comparisons with the input have to shift by that
 * much.
 */
#include "platform/audio/master_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr int kRate = 48000;

/// Interleaved stereo, `frames` long, each channel from `wave(frame, channel)`.
std::vector<float> stereo(std::size_t frames, const std::function<float(std::size_t, int)>& wave) {
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i * 2] = wave(i, 0);
        out[i * 2 + 1] = wave(i, 1);
    }
    return out;
}

// The phase is worked out in double from the frame number, not accumulated, so rounding does not
// build up over a long signal.
float sine(std::size_t frame, double hz, double amplitude) {
    return static_cast<float>(amplitude * std::sin(2 * M_PI * hz * double(frame) / kRate));
}

/// Runs `samples` through a fresh limiter in blocks of `block` frames.
std::vector<float> limited(std::vector<float> samples, std::size_t block) {
    MasterLimiter limiter(kRate, 2);
    std::span<float> all(samples);
    // The span views samples, so each block is limited in place. The last block may be short:
    // 48000 frames in blocks of 4096 end with one of 2944. What the limiter still holds back at
    // the end is not drained.
    for (std::size_t first = 0; first < all.size(); first += block * 2) {
        limiter.process(all.subspan(first, std::min(block * 2, all.size() - first)));
    }
    return samples;
}

// from counts samples, not frames. A NaN loses the comparison inside std::max and is skipped, so a
// caller that cares about NaN has to test the samples itself.
float peakOf(const std::vector<float>& samples, std::size_t from = 0) {
    float peak = 0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        peak = std::max(peak, std::fabs(samples[i]));
    }
    return peak;
}

// Loud mixes of every shape, in blocks as a sound card asks for them and as the offline mix
// does: not one sample leaves over the ceiling, and the loud ones are still loud.
TEST(MasterLimiter, NoSampleLeavesOverTheCeiling) {
    // The fixed seed makes the noise the same on every run. The top 24 bits fit a float exactly
    // and map to -1 up to just under 1.
    std::uint32_t seed = 1;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * 2 - 1;
    };
    struct Case {
        std::string name;
        std::vector<float> samples;
    };
    const Case cases[] = {
        {"silence, then a full-scale square at once",
         stereo(kRate,
                [](std::size_t i, int) { return i < 1000 ? 0.0f : (i / 40 % 2 ? 1.0f : -1.0f); })},
        {"four tones at +4 dB, low (50 Hz)",
         stereo(kRate, [](std::size_t i, int) { return sine(i, 50, 4 * 0.9 * 1.585); })},
        {"a high tone at 8x full scale (5 kHz)",
         stereo(kRate, [](std::size_t i, int) { return sine(i, 5000, 8); })},
        {"one spike of 100 in a quiet tone",
         stereo(kRate, [](std::size_t i, int) { return i == 20000 ? 100.0f : sine(i, 440, 0.3); })},
        {"noise at 8x, the channels apart",
         stereo(kRate, [&](std::size_t, int c) { return c == 0 ? 8 * noise() : 0.5f * noise(); })},
        {"bursts a few frames long",
         stereo(kRate, [](std::size_t i, int) { return i % 997 < 3 ? 3.0f : 0.2f; })},
        {"a crest exactly at full scale",
         stereo(kRate, [](std::size_t i, int) { return sine(i, 1000, 1.0); })},
    };
    for (const Case& c : cases) {
        for (std::size_t block :
             {std::size_t{1}, std::size_t{512}, std::size_t{735}, std::size_t{4096}}) {
            SCOPED_TRACE(c.name + ", blocks of " + std::to_string(block));
            const std::vector<float> out = limited(c.samples, block);
            EXPECT_LE(peakOf(out), kMasterCeiling);
            // Without this lower bound a limiter that put out only silence would pass.
            EXPECT_GT(peakOf(out), 0.5f * kMasterCeiling) << "the loud mix is still heard";
        }
    }
}

// Everything under the ceiling is the mix as it came, only later; the block size changes
// nothing.
TEST(MasterLimiter, AMixUnderTheCeilingLeavesUntouchedAfterTheLookAhead) {
    const std::vector<float> quiet =
        stereo(kRate / 2, [](std::size_t i, int c) { return sine(i, c ? 330 : 440, 0.85); });
    // Made only to ask for its latency; limited builds its own with the same rate and channel
    // count.
    const MasterLimiter limiter(kRate, 2);
    const auto latency = static_cast<std::size_t>(limiter.latencyFrames());
    EXPECT_GT(latency, 0u);
    EXPECT_LE(latency, std::size_t{kRate} * 3 / 1000) << "at most 3 ms added";
    for (std::size_t block : {std::size_t{1}, std::size_t{480}}) {
        SCOPED_TRACE(block);
        const std::vector<float> out = limited(quiet, block);
        for (std::size_t i = 0; i < latency * 2; ++i) {
            ASSERT_EQ(out[i], 0.0f) << i;
        }
        // Exact equality holds only if the gain stays at exactly 1 throughout.
        for (std::size_t i = latency * 2; i < out.size(); ++i) {
            ASSERT_EQ(out[i], quiet[i - latency * 2]) << i;
        }
    }
}

// A loud moment is turned down before it arrives and the level comes back after it, so a
// crash does not leave the music ducked.
TEST(MasterLimiter, TheLevelComesBackAfterALoudMoment) {
    const std::size_t burstEnd = kRate / 4;
    const std::vector<float> in = stereo(
        kRate * 2, [&](std::size_t i, int) { return sine(i, 220, i < burstEnd ? 4.0 : 0.5); });
    const std::vector<float> out = limited(in, 256);
    // 48000 / 220 is 218 in whole frames, plus 1 gives 219, so a window this long spans a full
    // cycle and contains its crests.
    const std::size_t period = kRate / 220 + 1;
    const auto peakBetween = [&](std::size_t from, std::size_t to) {
        float peak = 0;
        for (std::size_t i = from * 2; i < to * 2; ++i) {
            peak = std::max(peak, std::fabs(out[i]));
        }
        return peak;
    };
    EXPECT_GT(peakBetween(kRate / 8, kRate / 8 + period), 0.97f * kMasterCeiling)
        << "held at the ceiling, not far under it";
    // Starting one period after the burst leaves room for the limiter's delay, so the burst itself
    // is out of the window. A peak under 0.49 from a 0.5 tone means the gain is still below 0.98.
    EXPECT_LT(peakBetween(burstEnd + period, burstEnd + 2 * period), 0.49f)
        << "just after the burst the gain is still coming back";
    EXPECT_GT(peakBetween(kRate * 3 / 2, kRate * 3 / 2 + period), 0.499f)
        << "a second later the tone is back at its level";
}

TEST(MasterLimiter, SamplesThatAreNotNumbersLeaveAsSilence) {
    std::vector<float> in = stereo(256, [](std::size_t i, int) { return sine(i, 440, 0.5); });
    // Samples 10 and 11 are both channels of frame 5; sample 40 is the left channel of frame 20.
    in[10] = std::nanf("");
    in[11] = INFINITY;
    in[40] = -INFINITY;
    const std::vector<float> out = limited(in, 64);
    for (float s : out) {
        ASSERT_TRUE(std::isfinite(s));
        ASSERT_LE(std::fabs(s), kMasterCeiling);
    }
    // Sample 200 is frame 100, past the bad input; the 156 frames left are longer than one 440 Hz
    // cycle of about 109.
    EXPECT_GT(peakOf(out, 200), 0.3f) << "the tone around them goes on";
}

}  // namespace
}  // namespace platform
