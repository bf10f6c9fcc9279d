/*
 * Sets or clears one reason's bit, then reports an event only if the mask crossed between zero and
 * non-zero.
 */
#include "platform/input/suspend_reasons.h"

namespace platform {

std::optional<InputEvent> SuspendReasons::apply(SuspendChange change) {
    // Taken before held_ changes; afterwards the crossing could not be seen.
    const bool wasSuspended = suspended();
    const auto bit = static_cast<std::uint8_t>(change.reason);
    held_ = change.raised ? static_cast<std::uint8_t>(held_ | bit)
                          : static_cast<std::uint8_t>(held_ & ~bit);
    if (wasSuspended == suspended()) {
        return std::nullopt;
    }
    InputEvent event;
    event.kind = suspended() ? InputEvent::Kind::Suspend : InputEvent::Kind::Resume;
    return event;
}

}  // namespace platform
