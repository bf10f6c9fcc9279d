#include "exploration/exploration_components.h"

#include "exploration/camera_can_move.h"
#include "exploration/fade_bg.h"
#include "exploration/map.h"
#include "exploration/reset_confirm.h"
#include "platform/core/component_registry.h"
#include "platform/ui/controls.h"

namespace zhuxi {

void registerExplorationComponents(platform::ComponentRegistry& registry) {
    registry.add<Map>("Map")
        .field("Set", &Map::Set)
        .field("Achievement", &Map::Achievement)
        .field("SetButton", &Map::SetButton)
        .field("BGMSlider", &Map::BGMSlider)
        .field("SeSlider", &Map::SeSlider)
        .field("Player", &Map::Player)
        .field("MapSize", &Map::MapSize)
        .field("MapWorld", &Map::MapWorld)
        .field("MapStartPos", &Map::MapStartPos)
        .field("CameraStartPos", &Map::CameraStartPos)
        .operation("waitschool", &Map::waitschool)
        .operation("UseSet", &Map::UseSet)
        .operation("UseAchievement", &Map::UseAchievement)
        .operation("list", &Map::list)
        .operation("FB", &Map::FB);
    registry.add<CameraCanMove>("CameraCanMove");
    registry.add<FadeBG>("FadeBG");
    registry.add<ResetConfirm>("ResetConfirm")
        .operation("Cancel", &ResetConfirm::Cancel)
        .operation("Clear", &ResetConfirm::Clear);
}

}  // namespace zhuxi
