#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace zhuxi {

/// A projectile of the boss battle: falls on a slant, faster every frame, and hurts the avatar
/// it touches.
class Barrage : public platform::Component {
public:
    void start() override;
    void update() override;
    void onTriggerEnter(platform::Collider& other) override;

    void Bang();

private:
    // Fields, in declaration order.
    /// World units a second.
    float speed = 1;
    float add_speed = 1;
    /// Falling, and still able to hit.
    bool fall = true;

public:
    static void describe(platform::ComponentTypeBuilder<Barrage>& type) {
        type.operation("Bang", &Barrage::Bang);
    }
};

}  // namespace zhuxi
