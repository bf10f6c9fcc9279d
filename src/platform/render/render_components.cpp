/*
 * Enters the render component classes in the registry it is given, each under a string equal to
 * its class name; the strings are written out, so renaming a class does not change the registered
 * name.
 */
#include "platform/render/render_components.h"

#include "platform/core/component_registry.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/camera_effects.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"

namespace platform {

void registerRenderComponents(ComponentRegistry& registry) {
    registry.add<Camera>("Camera");
    registry.add<SpriteRenderer>("SpriteRenderer");
    registry.add<BlurEffect>("BlurEffect");
    registry.add<RainEffect>("RainEffect");
    registry.add<ToonEffect>("ToonEffect");
    registry.add<Animator>("Animator");
    registry.add<ParticleSystem>("ParticleSystem");
}

}  // namespace platform
