#include "platform/audio/soft_clip.h"

#include <cmath>

#include "platform/audio/master_limiter.h"

namespace platform {

float softClip(float sample) {
    if (!std::isfinite(sample)) {
        return std::isnan(sample) ? 0.0f : std::copysign(kMasterCeiling * 0.999f, sample);
    }
    const float size = std::fabs(sample);
    if (size <= kSoftClipKnee) {
        return sample;
    }
    // tanh leaves the knee at slope 1 and approaches the ceiling; the guard keeps rounding
    // from ever landing on it.
    constexpr float room = kMasterCeiling - kSoftClipKnee;
    const float bent = kSoftClipKnee + room * std::tanh((size - kSoftClipKnee) / room);
    return std::copysign(std::fmin(bent, kMasterCeiling * 0.999f), sample);
}

std::vector<float> softClipCurve(int points, float range) {
    std::vector<float> curve(static_cast<std::size_t>(points > 1 ? points : 2));
    const double last = double(curve.size() - 1);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        curve[i] = softClip(static_cast<float>(range * (2 * double(i) / last - 1)));
    }
    return curve;
}

}  // namespace platform
