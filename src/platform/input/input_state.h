#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/math/vec.h"

namespace platform {

/// Keys the game names. Other keys still count for "any key went down".
enum class Key {
    Escape,
    P,
    I,
    Q,
    LeftAlt,
    AltGr,
    Space,
    Return,
    Other,
};
inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Other) + 1;

/// The key's name in input files ("Escape", "P", "LeftAlt", ...).
std::string_view keyName(Key key);
std::optional<Key> keyFromName(std::string_view name);

/// One input event. Positions are in pixels with the origin at the bottom left of the screen.
/// `Suspend` and `Resume` are not input but the app losing and regaining the player (focus lost,
/// minimised, sent to the background, page hidden); they travel with the input so that a
/// recorded run replays its pauses too.
struct InputEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Suspend, Resume };
    Kind kind = Kind::PointerMove;
    Vec2 position;         // pointer events
    Key key = Key::Other;  // key events

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

/// The input as the game reads it during one frame. Touch and mouse feed the same pointer.
/// Fed only by events, so that scripted events drive it exactly as a device does.
class InputState {
public:
    /// Forgets this frame's edges (went down / went up); held state and position stay.
    void beginFrame();
    void apply(const InputEvent& event);

    Vec2 pointerPosition() const { return pointer_; }
    bool pointerWentDown() const { return pointerDown_; }
    bool pointerHeld() const { return pointerHeld_; }
    bool pointerWentUp() const { return pointerUp_; }

    bool keyWentDown(Key key) const { return keys_[index(key)].down; }
    bool keyHeld(Key key) const { return keys_[index(key)].held; }
    bool keyWentUp(Key key) const { return keys_[index(key)].up; }

    /// Any key or pointer press went down this frame.
    bool anyWentDown() const;

private:
    struct Edges {
        bool down = false, held = false, up = false;
    };
    static std::size_t index(Key key) { return static_cast<std::size_t>(key); }

    Vec2 pointer_;
    bool pointerDown_ = false, pointerHeld_ = false, pointerUp_ = false;
    std::array<Edges, kKeyCount> keys_{};
};

}  // namespace platform
