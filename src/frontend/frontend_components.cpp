#include "frontend/frontend_components.h"

#include "frontend/panels.h"
#include "frontend/title.h"
#include "platform/core/component_registry.h"
#include "platform/ui/controls.h"

namespace zhuxi {

void registerFrontendComponents(platform::ComponentRegistry& registry) {
    registry.add<Title>("Title")
        .field("Set", &Title::Set)
        .field("Achievement", &Title::Achievement)
        .field("SetButton", &Title::SetButton)
        .field("BGMSlider", &Title::BGMSlider)
        .field("SeSlider", &Title::SeSlider)
        .operation("Play", &Title::Play)
        .operation("ChangeScene", &Title::ChangeScene)
        .operation("wait_11Second", &Title::wait_11Second)
        .operation("UseSet", &Title::UseSet)
        .operation("UseAchievement", &Title::UseAchievement)
        .operation("list", &Title::list)
        .operation("FB", &Title::FB);
}

}  // namespace zhuxi
