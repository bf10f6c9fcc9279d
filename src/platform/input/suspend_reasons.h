#pragma once

#include <cstdint>
#include <optional>

#include "platform/input/input_state.h"

namespace platform {

/// Why the app is away from the player. Each reason is raised and cleared by its own pair of
/// system events, and they overlap (a minimised window has usually lost focus too).
enum class SuspendReason : std::uint8_t {
    FocusLost = 1,
    Minimised = 2,
    Hidden = 4,
    Background = 8,
};

/// One reason raised or cleared.
struct SuspendChange {
    SuspendReason reason = SuspendReason::FocusLost;
    bool raised = false;

    friend bool operator==(const SuspendChange&, const SuspendChange&) = default;
};

/// Folds overlapping reasons into one suspension: `Suspend` when the first reason is raised,
/// `Resume` when the last one clears, nothing in between or for a repeated change.
class SuspendReasons {
public:
    std::optional<InputEvent> apply(SuspendChange change);
    bool suspended() const { return held_ != 0; }

private:
    std::uint8_t held_ = 0;
};

}  // namespace platform
