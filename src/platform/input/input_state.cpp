/*
 * Folds input events into the state the game reads during a frame, and maps keys to and from their
 * names in input files. Edges last until beginFrame() clears them, while held flags and the
 * pointer position carry over, so beginFrame() has to come before the frame's first apply().
 */
#include "platform/input/input_state.h"

#include <algorithm>

namespace platform {

namespace {

struct KeyNameEntry {
    Key key;
    std::string_view name;
};

// One row fewer than there are keys, because Key::Other has no name. A key added to the enum needs
// a row here.
constexpr std::array<KeyNameEntry, kKeyCount - 1> kKeyNames{{
    {Key::Escape, "Escape"},
    {Key::P, "P"},
    {Key::I, "I"},
    {Key::Q, "Q"},
    {Key::LeftAlt, "LeftAlt"},
    {Key::AltGr, "AltGr"},
    {Key::Space, "Space"},
    {Key::Return, "Return"},
}};

}  // namespace

std::string_view keyName(Key key) {
    for (const auto& entry : kKeyNames) {
        if (entry.key == key) {
            return entry.name;
        }
    }
    return {};
}

std::optional<Key> keyFromName(std::string_view name) {
    for (const auto& entry : kKeyNames) {
        if (entry.name == name) {
            return entry.key;
        }
    }
    return std::nullopt;
}

void InputState::beginFrame() {
    pointerDown_ = false;
    pointerUp_ = false;
    for (auto& key : keys_) {
        key.down = false;
        key.up = false;
    }
}

void InputState::apply(const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::PointerDown:
            pointer_ = event.position;
            pointerDown_ = true;
            pointerHeld_ = true;
            break;
        case InputEvent::Kind::PointerMove:
            pointer_ = event.position;
            break;
        case InputEvent::Kind::PointerUp:
            pointer_ = event.position;
            // A press and release within one frame leave both edges set and the held flag false,
            // so a quick tap still shows as an edge.
            pointerUp_ = true;
            pointerHeld_ = false;
            break;
        case InputEvent::Kind::KeyDown: {
            Edges& key = keys_[index(event.key)];
            // Devices repeat a held key; only the first press is an edge.
            if (!key.held) {
                key.down = true;
            }
            key.held = true;
            break;
        }
        case InputEvent::Kind::KeyUp: {
            Edges& key = keys_[index(event.key)];
            key.up = true;
            key.held = false;
            break;
        }
        case InputEvent::Kind::Suspend:
        case InputEvent::Kind::Resume:
            break;  // the world's, not the game's
    }
}

bool InputState::anyWentDown() const {
    // Looks at edges, not held state. Unnamed keys count too, since Key::Other has its own slot in
    // the array.
    return pointerDown_ ||
           std::any_of(keys_.begin(), keys_.end(), [](const Edges& key) { return key.down; });
}

}  // namespace platform
