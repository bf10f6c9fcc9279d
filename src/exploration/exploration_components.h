#pragma once

namespace platform {
class ComponentRegistry;
}

namespace zhuxi {

/// Map, the Player (as `PlayerController`, with the fields and operations of its dialogue
/// half), CameraCanMove and FadeBG.
void registerExplorationComponents(platform::ComponentRegistry& registry);

}  // namespace zhuxi
