#include "frontend/frontend_settings.h"

#include "platform/core/world.h"

namespace zhuxi {

const FrontendSettings& frontendSettings(const platform::World& world) {
    static const FrontendSettings defaults;
    const FrontendSettings* set = world.service<FrontendSettings>();
    return set ? *set : defaults;
}

}  // namespace zhuxi
