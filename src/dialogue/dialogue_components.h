#pragma once

namespace platform {
class ComponentRegistry;
}

namespace zhuxi {

/// Player (its fields and the dialogue operations), NPC, Instruct, StoryWayNPC, FatBoyDie.
void registerDialogueComponents(platform::ComponentRegistry& registry);

}  // namespace zhuxi
