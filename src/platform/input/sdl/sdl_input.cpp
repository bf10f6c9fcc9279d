/*
 * Drains SDL's event queue and turns it into the game's input events. Mouse and fingers share one
 * pointer: a press takes ownership, and only the same device, or the same finger, can release it.
 * Positions pass through the current mapping into picture pixels, and window and app changes go
 * through the suspension tracker, which may or may not answer with an event.
 */
#include "platform/input/sdl/sdl_input.h"

namespace platform {
namespace {

// Scancodes name physical positions, so the keyboard layout does not matter. All unlisted keys
// share Key::Other and thus one state: letting go of one clears the held flag even if another is
// still down.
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

}  // namespace

Vec2 PointerMapping::toPicture(float x, float y) const {
    // Scales window units to output pixels, then takes off the picture's offset. With a 600-high
    // window, a 1200-high output, pictureY 100 and pictureHeight 1000, y = 50 gives 100 - 100 = 0
    // and returns 1000, the top edge. Nothing is clamped, so points outside the picture fall
    // outside its range.
    const float px = x * outputWidth / windowWidth - pictureX;
    const float py = y * outputHeight / windowHeight - pictureY;
    return {px, pictureHeight - py};  // the one flip: SDL counts rows from the top
}

// The time is ignored: whatever SDL has queued is due now.
void SdlInput::poll(double /*time*/, std::vector<InputEvent>& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        handle(e, out);
    }
}

void SdlInput::handle(const SDL_Event& e, std::vector<InputEvent>& out) {
    using Kind = InputEvent::Kind;
    switch (e.type) {
        case SDL_QUIT:
            closeRequested_ = true;
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches come as finger events; SDL's mouse copies of them would press twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) {
                return;
            }
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // A press needs a free pointer and a release needs the mouse to own it. A click made
            // during a touch is therefore dropped whole, its release included.
            if (owner_ != (down ? Owner::None : Owner::Mouse)) {
                return;
            }
            owner_ = down ? Owner::Mouse : Owner::None;
            pointer(down ? Kind::PointerDown : Kind::PointerUp,
                    {float(e.button.x), float(e.button.y)}, out);
            return;
        }
        case SDL_MOUSEMOTION:
            // Moves also pass while nobody owns the pointer, so hovering without a button is
            // reported.
            if (e.motion.which != SDL_TOUCH_MOUSEID && owner_ != Owner::Finger) {
                pointer(Kind::PointerMove, {float(e.motion.x), float(e.motion.y)}, out);
            }
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            handleFinger(e.tfinger, e.type, out);
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!e.key.repeat) {
                out.push_back(
                    {e.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp, {}, keyOf(e.key.keysym)});
            }
            return;
        default:
            // The translation says what changed and the tracker decides whether that yields an
            // event, so a change may add nothing to `out`.
            if (const std::optional<SuspendChange> change = translateSdlSuspend(e)) {
                if (const std::optional<InputEvent> event = suspension_.apply(*change)) {
                    out.push_back(*event);
                }
            }
            return;
    }
}

void SdlInput::handleFinger(const SDL_TouchFingerEvent& f, Uint32 type,
                            std::vector<InputEvent>& out) {
    using Kind = InputEvent::Kind;
    if (f.touchId == SDL_MOUSE_TOUCHID) {
        return;  // SDL's touch copies of the mouse
    }
    const bool owns = owner_ == Owner::Finger && finger_ == f.fingerId;
    // A press needs a free pointer; motion and release need the owning finger. A second finger
    // stays ignored even after the first lifts, until it is put down anew.
    if (type == SDL_FINGERDOWN ? owner_ != Owner::None : !owns) {
        return;
    }
    if (type == SDL_FINGERDOWN) {
        owner_ = Owner::Finger;
        finger_ = f.fingerId;
    } else if (type == SDL_FINGERUP) {
        owner_ = Owner::None;
    }
    // Finger positions are fractions of the window.
    const PointerMapping m = mapping_();
    // Brought to window units so that fingers and mouse share one conversion: 0.5 across an
    // 800-wide window becomes 400.
    const Vec2 at{f.x * m.windowWidth, f.y * m.windowHeight};
    pointer(type == SDL_FINGERDOWN ? Kind::PointerDown
            : type == SDL_FINGERUP ? Kind::PointerUp
                                   : Kind::PointerMove,
            at, out);
}

void SdlInput::pointer(InputEvent::Kind kind, Vec2 window, std::vector<InputEvent>& out) const {
    out.push_back({kind, mapping_().toPicture(window.x, window.y), Key::Other});
}

// The flag is true when a reason to suspend begins and false when it ends. Each ending names the
// reason it ends, so regaining focus says nothing about being minimised or hidden.
std::optional<SuspendChange> translateSdlSuspend(const SDL_Event& event) {
    using Reason = SuspendReason;
    switch (event.type) {
        case SDL_APP_WILLENTERBACKGROUND:
            return SuspendChange{Reason::Background, true};
        case SDL_APP_DIDENTERFOREGROUND:
            return SuspendChange{Reason::Background, false};
        case SDL_WINDOWEVENT:
            // Only for this type is `event.window` the valid union member, so the second switch
            // must not be reached by others.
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
        // A minimised window can come back maximised, so this ends the same reason as a restore.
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
