#include "dialogue/dialogue_components.h"

#include "dialogue/continue_mark.h"
#include "dialogue/fat_boy_die.h"
#include "dialogue/instruct.h"
#include "dialogue/npc.h"
#include "dialogue/story_way_npc.h"
#include "platform/core/component_registry.h"
#include "platform/ui/graphic.h"

namespace zhuxi {

void registerDialogueComponents(platform::ComponentRegistry& registry) {
    registry.add<ContinueMark>("ContinueMark")
        .field("depth", &ContinueMark::depth)
        .field("period", &ContinueMark::period);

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
