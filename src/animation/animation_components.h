#pragma once

namespace platform {
class ComponentRegistry;
}

namespace zhuxi {

/// Registers "InOut" and "Floater" with their scene-data fields and the operations delayed
/// calls name.
void registerAnimationComponents(platform::ComponentRegistry& registry);

}  // namespace zhuxi
