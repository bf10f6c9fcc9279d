#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

/// Where the master stage holds the output: -1 dBFS, so that neither the conversion to 16 bits
/// nor a platform's resampler after us can push a crest over full scale.
inline constexpr float kMasterCeiling = 0.8912509f;

/// The last stage of the mix: a look-ahead peak limiter. Whatever comes in, no sample leaves
/// above `ceiling()` in magnitude; a mix that stays under the ceiling leaves unchanged, only
/// `latencyFrames()` later. Loud moments are turned down over the look-ahead before they
/// arrive (no click, no clipped crest) and come back up over the release time.
///
/// The gain for each frame is the smallest gain any frame within the look-ahead needs, after
/// the release, averaged over the look-ahead: every gain in that average is already low enough
/// for the frame it is applied to, so the average is too.
class MasterLimiter {
public:
    MasterLimiter(int sampleRate, int channels, float ceiling = kMasterCeiling,
                  double lookAheadSeconds = 0.002, double releaseSeconds = 0.15);

    /// Limits interleaved samples in place; blocks of any size give the same output.
    void process(std::span<float> interleaved);

    int latencyFrames() const { return static_cast<int>(window_) - 1; }
    float ceiling() const { return ceiling_; }
    int channels() const { return channels_; }

private:
    float neededGain(std::span<const float> frame) const;
    float windowMinimum(float needed);

    int channels_;
    float ceiling_;
    std::size_t window_;
    float releaseKeep_;
    std::uint64_t frame_ = 0;
    // The look-ahead: delayed input frames, and the smoothed gains averaged for the output.
    std::vector<float> delayed_;
    std::vector<float> gains_;
    double gainSum_;
    std::size_t at_ = 0;
    // Ascending minima of the needed gains in the window (a monotonic queue in a ring).
    struct Minimum {
        std::uint64_t frame;
        float gain;
    };
    std::vector<Minimum> minima_;
    std::size_t minimaHead_ = 0;
    std::size_t minimaCount_ = 0;
    float released_ = 1;
};

}  // namespace platform
