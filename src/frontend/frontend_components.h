#pragma once

namespace platform {
class ComponentRegistry;
}

namespace zhuxi {

/// Registers "Title" with its scene-data fields and operations, and hands `Map` the panel
/// procedure it runs at start and every frame.
void registerFrontendComponents(platform::ComponentRegistry& registry);

}  // namespace zhuxi
