#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"

namespace platform {
class ToonEffect;
}

namespace zhuxi {

/// A lightning strike of the boss battle: half a second of warning, 0.2 s in which it hurts
/// the avatar once, then it withdraws upward. A hit flashes the camera's toon effect.
class Thunder : public platform::Component {
public:
    void start() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerStay(platform::Collider& other) override;

    void Bang();
    void nohurt();
    void CloseFlash();

    // Fields, in declaration order.
private:
    /// Seconds of warning before the strike.
    float wait_speed = 0.5f;

public:
    /// The strike window is open.
    bool hurt = false;

private:
    platform::Ref<platform::ToonEffect> Toon;

    void strike(platform::Collider& other);

public:
    static void describe(platform::ComponentTypeBuilder<Thunder>& type) {
        type.field("hurt", &Thunder::hurt)
            .operation("Bang", &Thunder::Bang)
            .operation("nohurt", &Thunder::nohurt)
            .operation("CloseFlash", &Thunder::CloseFlash);
    }
};

}  // namespace zhuxi
