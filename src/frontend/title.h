#pragma once

#include <cstdint>

#include "frontend/panels.h"

namespace zhuxi {

/// The title screen's controller, on its camera: first-run volumes, the panels, the settings
/// button after the opening, the start of the game and the test keys.
class Title : public PanelHost {
public:
    void start() override;
    void update() override;

    void Play();

    static void describe(platform::ComponentTypeBuilder<Title>& type) {
        describePanels(type);
        type.operation("Play", &Title::Play)
            .operation("ChangeScene", &Title::ChangeScene)
            .operation("wait_11Second", &Title::wait_11Second)
            .operation("list", &Title::list)
            .operation("FB", &Title::FB);
    }

private:
    void ChangeScene();
    void wait_11Second();

    std::int32_t Scr = 0;
};

}  // namespace zhuxi
