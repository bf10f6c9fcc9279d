#pragma once

namespace platform {
class ComponentRegistry;
}

namespace zhuxi {

/// Map, CameraCanMove and FadeBG. The Player's exploration operation "waitonesecond" is
/// registered with the Player type (dialogue/dialogue_components.cpp).
void registerExplorationComponents(platform::ComponentRegistry& registry);

}  // namespace zhuxi
