#pragma once

namespace platform {
class ComponentRegistry;
}

namespace zhuxi {

/// Registers "InOut" and "Floater"; each keeps its table of fields and operations beside its
/// fields.
void registerAnimationComponents(platform::ComponentRegistry& registry);

}  // namespace zhuxi
