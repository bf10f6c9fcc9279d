#pragma once

#include <cstdint>

namespace platform {

/// Time as the game reads it during a frame, all in seconds.
struct FrameTime {
    /// Since the run started, at the start of this frame's logic (this frame's step included).
    double time = 0;
    /// Length of this frame.
    float deltaTime = 0;
    /// Length of a physics step.
    static constexpr float kFixedDeltaTime = 0.02f;
    /// Frames stepped so far, this one included.
    std::uint64_t frameCount = 0;
};

}  // namespace platform
