/*
 * Registers three component types by name; InOut and Floater describe their own fields, while
 * EdgeFade's one field is listed here.
 */
#include "animation/animation_components.h"

#include "animation/edge_fade.h"
#include "animation/floater.h"
#include "animation/in_out.h"
#include "platform/core/component_registry.h"

namespace zhuxi {

void registerAnimationComponents(platform::ComponentRegistry& registry) {
    registry.add<InOut>("InOut");
    registry.add<Floater>("Floater");
    registry.add<EdgeFade>("EdgeFade").field("band", &EdgeFade::band);
}

}  // namespace zhuxi
