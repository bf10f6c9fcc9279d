#pragma once

namespace platform {
class ComponentRegistry;
}

namespace zhuxi {

/// Registers every component type the game's scenes may name: the engine's and the game's.
void registerAllComponents(platform::ComponentRegistry& registry);

}  // namespace zhuxi
