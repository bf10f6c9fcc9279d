#pragma once

namespace platform {
class ComponentRegistry;
}

namespace zhuxi {

/// Registers "Title" and "SaveNotice"; each keeps its table of fields and operations beside
/// its fields.
void registerFrontendComponents(platform::ComponentRegistry& registry);

}  // namespace zhuxi
