/*
 * Ties each dialogue component to the string name it is registered under; a new dialogue component
 * needs its own line here to join them.
 */
#include "dialogue/dialogue_components.h"

#include "dialogue/continue_mark.h"
#include "dialogue/fat_boy_die.h"
#include "dialogue/instruct.h"
#include "dialogue/npc.h"
#include "dialogue/story_way_npc.h"
#include "platform/core/component_registry.h"

namespace zhuxi {

void registerDialogueComponents(platform::ComponentRegistry& registry) {
    registry.add<ContinueMark>("ContinueMark");
    registry.add<NPC>("NPC");
    registry.add<Instruct>("Instruct");
    registry.add<StoryWayNPC>("StoryWayNPC");
    registry.add<FatBoyDie>("FatBoyDie");
}

}  // namespace zhuxi
