#pragma once

#include <cstdint>

#include "frontend/panels.h"

namespace zhuxi {

/// The flower-picking scene's controller, on its camera: three taps pick three flowers, each
/// counted under "Flower", then the swipe game follows. One of the panel hosts.
class GetFlower : public PanelHost {
public:
    void start() override;
    void update() override;

    void TakeFlower(platform::SceneObject* who);
    void TakeOK();
    void ChangeScene();

    // Fields, in declaration order after the panel host's. Public ones are scene data.
    /// Marks 0..2, then the flowers that belong to them.
    platform::Ref<platform::SceneObject> Flower;

private:
    bool take = false;

public:
    std::int32_t whichf = 0;

    static void describe(platform::ComponentTypeBuilder<GetFlower>& type) {
        describePanels(type);
        type.field("Flower", &GetFlower::Flower)
            .field("whichf", &GetFlower::whichf)
            .operation("TakeFlower", &GetFlower::TakeFlower)
            .operation("TakeOK", &GetFlower::TakeOK)
            .operation("ChangeScene", &GetFlower::ChangeScene);
    }
};

}  // namespace zhuxi
