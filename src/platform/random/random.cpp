#include "platform/random/random.h"

namespace platform {

float Random::range(float min, float max) {
    // Dividing by the largest output makes both ends reachable.
    const double unit = static_cast<double>(engine_()) / static_cast<double>(std::mt19937::max());
    return static_cast<float>(min + (static_cast<double>(max) - min) * unit);
}

int Random::range(int min, int max) {
    if (max <= min) {
        return min;
    }
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Multiply-shift keeps every value of the span equally likely for spans far below 2^32.
    const std::uint64_t offset = (static_cast<std::uint64_t>(engine_()) * span) >> 32;
    return static_cast<int>(min + static_cast<std::int64_t>(offset));
}

}  // namespace platform
