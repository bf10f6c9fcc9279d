#include "dialogue/dialogue_components.h"

#include "dialogue/fat_boy_die.h"
#include "dialogue/instruct.h"
#include "dialogue/npc.h"
#include "dialogue/player.h"
#include "dialogue/story_way_npc.h"
#include "platform/core/component_registry.h"
#include "platform/ui/graphic.h"

namespace zhuxi {

void registerDialogueComponents(platform::ComponentRegistry& registry) {
    // The public fields in declaration order, then the operations called by name.
    registry.add<Player>("Player")
        .field("free", &Player::free)
        .field("talk_way", &Player::talk_way)
        .field("instruct_way", &Player::instruct_way)
        .field("MoveCtrl", &Player::MoveCtrl)
        .field("Dark", &Player::Dark)
        .field("Talk", &Player::Talk)
        .field("TalkSay", &Player::TalkSay)
        .field("PTalkSay", &Player::PTalkSay)
        .field("LActor", &Player::LActor)
        .field("RActor", &Player::RActor)
        .field("Instruct", &Player::Instruct)
        .field("InstructSay", &Player::InstructSay)
        .field("who", &Player::who)
        .field("inRange", &Player::inRange)
        .field("CameraMove", &Player::CameraMove)
        .field("ReSetPhone", &Player::ReSetPhone)
        .field("Idle_time", &Player::Idle_time)
        .operation("JustTalk", &Player::JustTalk)
        .operation("NextTalk", &Player::NextTalk)
        .operation("RunText", &Player::RunText)
        .operation("Choose", &Player::Choose)
        .operation("wait_open_Choose", &Player::wait_open_Choose)
        .operation("wait_move", &Player::wait_move)
        .operation("LoadScene", &Player::LoadScene)
        .operation("wait_free", &Player::wait_free)
        .operation("WaitCall", &Player::WaitCall)
        .operation("NextInstruct", &Player::NextInstruct)
        .operation("wait_close_instruct", &Player::wait_close_instruct)
        // Exploration: the controller's operations.
        .operation("waitonesecond", &Player::waitonesecond);

    registry.add<NPC>("NPC")
        .field("Name", &NPC::Name)
        .field("Talk", &NPC::Talk)
        .field("LoopTalk", &NPC::LoopTalk)
        .field("noLoop", &NPC::noLoop)
        .field("StartSay", &NPC::StartSay)
        .field("StartSayWait", &NPC::StartSayWait)
        .operation("waitOpen", &NPC::waitOpen)
        .operation("StartTalk", &NPC::StartTalk)
        .operation("waitTalk", &NPC::waitTalk);
    registry.add<Instruct>("Instruct")
        .field("Talk", &Instruct::Talk)
        .field("StartSay", &Instruct::StartSay)
        .field("LoopSay", &Instruct::LoopSay)
        .field("StartSayWait", &Instruct::StartSayWait)
        .operation("StartTalk", &Instruct::StartTalk);
    registry.add<StoryWayNPC>("StoryWayNPC").field("scene", &StoryWayNPC::scene);
    registry.add<FatBoyDie>("FatBoyDie");
}

}  // namespace zhuxi
