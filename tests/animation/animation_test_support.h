#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math/vec.h"
#include "platform/random/random.h"

namespace zhuxi::test {

inline constexpr double kDt = 1.0 / 60.0;

/// The first seed from which a random source draws what `wanted` accepts, so that a test can
/// replay the draws of a run with a twin source.
template <class F>
std::uint32_t seedWhere(F wanted) {
    for (std::uint32_t seed = 1; seed < 10000; ++seed) {
        platform::Random twin(seed);
        if (wanted(twin)) {
            return seed;
        }
    }
    ADD_FAILURE() << "no seed gives the draws wanted";
    return 1;
}

/// The first frame (counted from 1) whose time reaches `seconds` after a run that started
/// between frames.
inline int frameAt(double seconds) {
    return std::max(1, static_cast<int>(std::ceil(seconds * 60 - 1e-6)));
}

/// A vector or colour as a list of components, for comparing either kind alike.
inline std::vector<float> v(platform::Vec3 p) {
    return {p.x, p.y, p.z};
}
inline std::vector<float> v(platform::Color c) {
    return {c.r, c.g, c.b, c.a};
}

}  // namespace zhuxi::test
