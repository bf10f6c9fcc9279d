#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/math/vec.h"

namespace zhuxi {

/// The boss battle's avatar: its hit points, and its run along the bottom of the screen under
/// the pointer.
class GamePlayer : public platform::Component {
public:
    void onCreate() override;
    void update() override;

    /// Lowered by counted hits; -1 once the battle is won.
    std::int32_t hp = 0;

    /// How far the avatar runs either way from the middle of the bank (local x).
    static constexpr float kReach = 6.6f;
    /// The avatar's local x under a pointer at `pointerX` on a screen `screen` pixels big, before
    /// it is held within reach.
    static float avatarXFor(float pointerX, platform::Vec2 screen);
    /// The pointer x that puts the avatar at `avatarX`: the inverse of `avatarXFor`.
    static float pointerXFor(float avatarX, platform::Vec2 screen);

    static void describe(platform::ComponentTypeBuilder<GamePlayer>& type) {
        type.field("hp", &GamePlayer::hp);
    }
};

}  // namespace zhuxi
