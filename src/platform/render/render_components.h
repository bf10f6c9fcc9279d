#pragma once

namespace platform {

class ComponentRegistry;

/// Camera, SpriteRenderer, BlurEffect, RainEffect, ToonEffect, Animator, ParticleSystem.
void registerRenderComponents(ComponentRegistry& registry);

}  // namespace platform
