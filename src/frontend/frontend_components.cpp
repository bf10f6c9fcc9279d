#include "frontend/frontend_components.h"

#include "frontend/panels.h"
#include "frontend/save_notice.h"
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
    registry.add<SaveNotice>("SaveNotice")
        .field("Box", &SaveNotice::Box)
        .field("Message", &SaveNotice::Message)
        .field("CannotSave", &SaveNotice::CannotSave)
        .field("Recovered", &SaveNotice::Recovered)
        .field("RecoveredSeconds", &SaveNotice::RecoveredSeconds)
        .field("RetrySeconds", &SaveNotice::RetrySeconds);
}

}  // namespace zhuxi
