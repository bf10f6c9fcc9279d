#pragma once

#include <iosfwd>

#include "app/options.h"

namespace platform {
class ComponentRegistry;
}

namespace zhuxi {

/// The fixed frame time of headless runs, so that a run repeats exactly.
inline constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

/// Runs the game: in a window until it is closed (or for the frames asked for), or, with
/// `options.headless`, without one for the frames asked for at a fixed frame time. Reports
/// problems to `messages`; returns the process exit code (0 success, 1 a failed run, 2 bad
/// input files).
int runGame(const Options& options, const platform::ComponentRegistry& registry,
            std::ostream& messages);

}  // namespace zhuxi
