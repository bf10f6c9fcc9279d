#pragma once

#include <vector>

#include "platform/input/input_state.h"

namespace platform {

/// Where a frame's input events come from: a device in play, a script or a recording in headless
/// runs.
class InputSource {
  public:
    virtual ~InputSource() = default;
    /// Appends to `out` the events due at or before `time` (seconds since the run started), in
    /// order.
    virtual void poll(double time, std::vector<InputEvent>& out) = 0;
};

}  // namespace platform
