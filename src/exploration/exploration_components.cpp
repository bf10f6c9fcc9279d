#include "exploration/exploration_components.h"

#include "dialogue/npc.h"
#include "exploration/camera_can_move.h"
#include "exploration/fade_bg.h"
#include "exploration/map.h"
#include "exploration/player_controller.h"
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
    // The public fields in declaration order, then the operations called by name.
    registry.add<PlayerController>("Player")
        .field("free", &PlayerController::free)
        .field("talk_way", &PlayerController::talk_way)
        .field("instruct_way", &PlayerController::instruct_way)
        .field("MoveCtrl", &PlayerController::MoveCtrl)
        .field("Dark", &PlayerController::Dark)
        .field("Talk", &PlayerController::Talk)
        .field("TalkSay", &PlayerController::TalkSay)
        .field("PTalkSay", &PlayerController::PTalkSay)
        .field("LActor", &PlayerController::LActor)
        .field("RActor", &PlayerController::RActor)
        .field("Instruct", &PlayerController::Instruct)
        .field("InstructSay", &PlayerController::InstructSay)
        .field("who", &PlayerController::who)
        .field("inRange", &PlayerController::inRange)
        .field("CameraMove", &PlayerController::CameraMove)
        .field("ReSetPhone", &PlayerController::ReSetPhone)
        .field("Idle_time", &PlayerController::Idle_time)
        .operation("JustTalk", &PlayerController::JustTalk)
        .operation("NextTalk", &PlayerController::NextTalk)
        .operation("RunText", &PlayerController::RunText)
        .operation("Choose", &PlayerController::Choose)
        .operation("wait_open_Choose", &PlayerController::wait_open_Choose)
        .operation("wait_move", &PlayerController::wait_move)
        .operation("LoadScene", &PlayerController::LoadScene)
        .operation("wait_free", &PlayerController::wait_free)
        .operation("WaitCall", &PlayerController::WaitCall)
        .operation("NextInstruct", &PlayerController::NextInstruct)
        .operation("wait_close_instruct", &PlayerController::wait_close_instruct)
        .operation("waitonesecond", &PlayerController::waitonesecond);
    registry.add<CameraCanMove>("CameraCanMove");
    registry.add<FadeBG>("FadeBG");
    registry.add<ResetConfirm>("ResetConfirm")
        .operation("Cancel", &ResetConfirm::Cancel)
        .operation("Clear", &ResetConfirm::Clear);
}

}  // namespace zhuxi
