#pragma once

#include <SDL.h>

#include <optional>

#include "platform/input/input_state.h"
#include "platform/input/suspend_reasons.h"

namespace platform {

/// The input event an SDL event stands for, if any. Touches arrive as the mouse events SDL
/// makes from them, so touch and mouse feed the same pointer. `windowHeight` (pixels) turns
/// SDL's top-left origin into our bottom-left one. Key repeats are not events.
std::optional<InputEvent> translateSdlEvent(const SDL_Event& event, int windowHeight);

/// The suspend reason an SDL window or app event raises or clears, if any: focus lost and
/// gained, minimised and restored, hidden and shown (a browser tab), and the app entering the
/// background and coming back to the foreground.
std::optional<SuspendChange> translateSdlSuspend(const SDL_Event& event);

}  // namespace platform
