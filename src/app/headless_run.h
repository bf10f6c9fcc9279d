#pragma once

#include <iosfwd>

#include "app/options.h"

namespace platform {
class ComponentRegistry;
}

namespace zhuxi {

/// The fixed frame time of headless runs, so that a run repeats exactly.
inline constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

/// Runs the game without a window for the frames `options` ask for. Reports problems to
/// `messages`; returns the process exit code (0 success, 1 a failed run, 2 bad input files).
int runHeadless(const Options& options, const platform::ComponentRegistry& registry,
                std::ostream& messages);

}  // namespace zhuxi
