#include "platform/render/render_components.h"

#include "platform/core/component_registry.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/camera_effects.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"

namespace platform {

void registerRenderComponents(ComponentRegistry& registry) {
    registry.add<Camera>("Camera")
        .field("orthographicSize", &Camera::orthographicSize)
        .field("backgroundColor", &Camera::backgroundColor);
    registry.add<SpriteRenderer>("SpriteRenderer")
        .field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .field("sortingOrder", &SpriteRenderer::sortingOrder);
    registry.add<BlurEffect>("BlurEffect").field("size", &BlurEffect::size);
    registry.add<RainEffect>("RainEffect")
        .field("size", &RainEffect::size)
        .field("fade", &RainEffect::fade)
        .field("color", &RainEffect::color)
        .field("drops", &RainEffect::drops);
    registry.add<ToonEffect>("ToonEffect");
    registry.add<Animator>("Animator").field("controller", &Animator::controller);
    registry.add<ParticleSystem>("ParticleSystem")
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSize", &ParticleSystem::startSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("emissionRate", &ParticleSystem::emissionRate)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("shapeSize", &ParticleSystem::shapeSize)
        .field("direction", &ParticleSystem::direction)
        .field("spread", &ParticleSystem::spread)
        .field("lengthScale", &ParticleSystem::lengthScale)
        .field("sprite", &ParticleSystem::sprite)
        .field("sortingOrder", &ParticleSystem::sortingOrder);
}

}  // namespace platform
