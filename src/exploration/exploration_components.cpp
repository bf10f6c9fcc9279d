/*
 * Ties each exploration component class to the name the registry knows it by. The name is a
 * separate string, so renaming a class leaves it unchanged, and PlayerController goes by "Player".
 */
#include "exploration/exploration_components.h"

#include "exploration/camera_can_move.h"
#include "exploration/fade_bg.h"
#include "exploration/map.h"
#include "exploration/player_controller.h"
#include "exploration/reset_confirm.h"
#include "platform/core/component_registry.h"

namespace zhuxi {

void registerExplorationComponents(platform::ComponentRegistry& registry) {
    registry.add<Map>("Map");
    registry.add<PlayerController>("Player");
    registry.add<CameraCanMove>("CameraCanMove");
    registry.add<FadeBG>("FadeBG");
    registry.add<ResetConfirm>("ResetConfirm");
}

}  // namespace zhuxi
