/*
 * Binds the front end's two component classes to the string names by which the registry knows
 * them.
 */
#include "frontend/frontend_components.h"

#include "frontend/save_notice.h"
#include "frontend/title.h"
#include "platform/core/component_registry.h"

namespace zhuxi {

void registerFrontendComponents(platform::ComponentRegistry& registry) {
    registry.add<Title>("Title");
    registry.add<SaveNotice>("SaveNotice");
}

}  // namespace zhuxi
