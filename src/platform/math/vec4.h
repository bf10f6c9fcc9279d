#pragma once

namespace platform {

/// Four floats: parameter packs such as a map's bounds or scaling rule, not a direction.
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;

    friend bool operator==(Vec4 a, Vec4 b) = default;
};

}  // namespace platform
