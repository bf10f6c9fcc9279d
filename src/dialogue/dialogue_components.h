#pragma once

namespace platform {
class ComponentRegistry;
}

namespace zhuxi {

/// NPC, Instruct, StoryWayNPC, FatBoyDie. The Player is registered with its exploration half
/// (exploration/exploration_components.cpp).
void registerDialogueComponents(platform::ComponentRegistry& registry);

}  // namespace zhuxi
