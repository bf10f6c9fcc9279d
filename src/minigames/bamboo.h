#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"
#include "platform/render/sprite_renderer.h"

namespace platform {
class SceneObject;
}  // namespace platform

namespace zhuxi {

/// The bamboo scene's one-button timing game: a marker sweeps along a bar on the physics step,
/// and a tap with the marker in the target zone is a hit; the seventh hit wins.
class Bamboo : public platform::Component {
public:
    void start() override;
    void update() override;
    void physicsUpdate() override;

    void StartSe();
    void good();
    void bad();
    void BackMap();

    // Fields, in declaration order. Public ones are scene data.
    std::int32_t way = 0;
    platform::Ref<platform::SceneObject> Do;
    platform::Ref<platform::SceneObject> Good;
    platform::Ref<platform::SceneObject> Bad;
    platform::Ref<platform::SceneObject> End;
    platform::Ref<platform::SceneObject> Ball;
    /// Taps are judged only while this is above 0.
    float starttime = -9.5f;
    platform::Ref<platform::SpriteRenderer> CG;

private:
    std::int32_t startse = 0;
    bool ballleft = true;

public:
    static void describe(platform::ComponentTypeBuilder<Bamboo>& type) {
        type.field("way", &Bamboo::way)
            .field("Do", &Bamboo::Do)
            .field("Good", &Bamboo::Good)
            .field("Bad", &Bamboo::Bad)
            .field("End", &Bamboo::End)
            .field("Ball", &Bamboo::Ball)
            .field("starttime", &Bamboo::starttime)
            .field("CG", &Bamboo::CG)
            .operation("StartSe", &Bamboo::StartSe)
            .operation("good", &Bamboo::good)
            .operation("bad", &Bamboo::bad)
            .operation("BackMap", &Bamboo::BackMap);
    }
};

}  // namespace zhuxi
