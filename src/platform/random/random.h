#pragma once

#include <cstdint>
#include <random>

namespace platform {

/// The one seeded random source of a run. The same seed gives the same sequence on every
/// machine: the mapping from engine output to ranges is our own, not the standard
/// distributions, whose results differ between library versions.
class Random {
public:
    explicit Random(std::uint32_t seed = 1) : engine_(seed) {}

    void reseed(std::uint32_t seed) { engine_.seed(seed); }

    /// A float in [min, max], both ends included.
    float range(float min, float max);
    /// An integer in [min, max); `min` when the range is empty.
    int range(int min, int max);

private:
    std::mt19937 engine_;
};

}  // namespace platform
