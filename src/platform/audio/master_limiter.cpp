#include "platform/audio/master_limiter.h"

#include <algorithm>
#include <cmath>

namespace platform {

MasterLimiter::MasterLimiter(int sampleRate, int channels, float ceiling, double lookAheadSeconds,
                             double releaseSeconds)
    : channels_(std::max(channels, 1)),
      ceiling_(ceiling),
      window_(std::max<std::size_t>(
          1, static_cast<std::size_t>(std::lround(lookAheadSeconds * sampleRate)))),
      releaseKeep_(static_cast<float>(
          std::exp(-1.0 / (std::max(releaseSeconds, 1e-4) * std::max(sampleRate, 1))))),
      delayed_(window_ * static_cast<std::size_t>(channels_), 0.0f),
      gains_(window_, 1.0f),
      gainSum_(static_cast<double>(window_)),
      minima_(window_) {}

float MasterLimiter::neededGain(std::span<const float> frame) const {
    float peak = 0;
    for (float s : frame) {
        peak = std::max(peak, std::fabs(s));
    }
    // Aimed a little under the ceiling so that rounding the averaged gain to float and the
    // product cannot land over it.
    const float aim = ceiling_ * (1 - 1e-6f);
    return peak > aim ? aim / peak : 1.0f;
}

float MasterLimiter::windowMinimum(float needed) {
    const std::size_t capacity = minima_.size();
    // Older entries that are not lower than the newcomer can never be the minimum again.
    while (minimaCount_ > 0 &&
           minima_[(minimaHead_ + minimaCount_ - 1) % capacity].gain >= needed) {
        --minimaCount_;
    }
    minima_[(minimaHead_ + minimaCount_) % capacity] = {frame_, needed};
    ++minimaCount_;
    if (minima_[minimaHead_].frame + window_ <= frame_) {
        minimaHead_ = (minimaHead_ + 1) % capacity;
        --minimaCount_;
    }
    return minima_[minimaHead_].gain;
}

void MasterLimiter::process(std::span<float> interleaved) {
    const auto channels = static_cast<std::size_t>(channels_);
    for (std::size_t first = 0; first + channels <= interleaved.size(); first += channels) {
        std::span<float> frame = interleaved.subspan(first, channels);
        for (float& s : frame) {
            if (!std::isfinite(s)) {
                s = 0;
            }
        }
        const float lowest = windowMinimum(neededGain(frame));
        // Down at once (the averaging below smooths it), back up slowly.
        released_ = lowest < released_ ? lowest : lowest - (lowest - released_) * releaseKeep_;
        gainSum_ += static_cast<double>(released_) - gains_[at_];
        gains_[at_] = released_;
        const auto gain = static_cast<float>(gainSum_ / static_cast<double>(window_));
        // The frame that came in window - 1 frames ago leaves now, with a gain every frame of
        // whose look-ahead it was part has had its say in.
        float* in = &delayed_[at_ * channels];
        std::copy(frame.begin(), frame.end(), in);
        const float* out = &delayed_[((at_ + 1) % window_) * channels];
        for (std::size_t c = 0; c < channels; ++c) {
            frame[c] = out[c] * std::min(gain, 1.0f);
        }
        at_ = (at_ + 1) % window_;
        ++frame_;
    }
}

}  // namespace platform
