/*
 * Lets a test play the pointer by hand: events queue up in order until the world polls.
 */
#pragma once

#include <vector>

#include "platform/input/input_source.h"

namespace platform::test {

/// Input events handed to the world on its next poll.
class QueuedInput final : public InputSource {
public:
    void push(InputEvent e) { queued_.push_back(e); }
    void press(Vec2 p) { push({InputEvent::Kind::PointerDown, p}); }
    void move(Vec2 p) { push({InputEvent::Kind::PointerMove, p}); }
    void release(Vec2 p) { push({InputEvent::Kind::PointerUp, p}); }
    void poll(double, std::vector<InputEvent>& out) override {
        // The time is ignored: everything queued goes out in one poll, and clearing keeps it from
        // being delivered twice.
        out.insert(out.end(), queued_.begin(), queued_.end());
        queued_.clear();
    }

private:
    std::vector<InputEvent> queued_;
};

}  // namespace platform::test
