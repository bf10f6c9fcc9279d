#include "platform/input/sdl/sdl_input.h"

namespace platform {
namespace {

Key keyOf(const SDL_Keysym& sym) {
    switch (sym.scancode) {
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK:  // the phone's back key
            return Key::Escape;
        case SDL_SCANCODE_P:
            return Key::P;
        case SDL_SCANCODE_I:
            return Key::I;
        case SDL_SCANCODE_Q:
            return Key::Q;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::AltGr;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return Key::Return;
        default:
            return Key::Other;
    }
}

Vec2 pointer(int x, int y, int windowHeight) {
    return {static_cast<float>(x), static_cast<float>(windowHeight - y)};
}

}  // namespace

std::optional<InputEvent> translateSdlEvent(const SDL_Event& event, int windowHeight) {
    using Kind = InputEvent::Kind;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) {
                return std::nullopt;
            }
            return InputEvent{
                event.type == SDL_MOUSEBUTTONDOWN ? Kind::PointerDown : Kind::PointerUp,
                pointer(event.button.x, event.button.y, windowHeight), Key::Other};
        case SDL_MOUSEMOTION:
            return InputEvent{Kind::PointerMove,
                              pointer(event.motion.x, event.motion.y, windowHeight), Key::Other};
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.key.repeat) {
                return std::nullopt;
            }
            return InputEvent{event.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp,
                              {},
                              keyOf(event.key.keysym)};
        default:
            return std::nullopt;
    }
}

std::optional<SuspendChange> translateSdlSuspend(const SDL_Event& event) {
    using Reason = SuspendReason;
    switch (event.type) {
        case SDL_APP_WILLENTERBACKGROUND:
            return SuspendChange{Reason::Background, true};
        case SDL_APP_DIDENTERFOREGROUND:
            return SuspendChange{Reason::Background, false};
        case SDL_WINDOWEVENT:
            break;
        default:
            return std::nullopt;
    }
    switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return SuspendChange{Reason::FocusLost, true};
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return SuspendChange{Reason::FocusLost, false};
        case SDL_WINDOWEVENT_MINIMIZED:
            return SuspendChange{Reason::Minimised, true};
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            return SuspendChange{Reason::Minimised, false};
        case SDL_WINDOWEVENT_HIDDEN:
            return SuspendChange{Reason::Hidden, true};
        case SDL_WINDOWEVENT_SHOWN:
            return SuspendChange{Reason::Hidden, false};
        default:
            return std::nullopt;
    }
}

}  // namespace platform
