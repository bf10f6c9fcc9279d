#pragma once

#include <cstdint>

#include "platform/core/component.h"

namespace zhuxi {

/// The boss battle's avatar: its hit points, and its run along the bottom of the screen under
/// the pointer.
class GamePlayer : public platform::Component {
public:
    void onCreate() override;
    void update() override;

    /// Lowered by counted hits; -1 once the battle is won.
    std::int32_t hp = 0;
};

}  // namespace zhuxi
