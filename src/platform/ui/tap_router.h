#pragma once

#include "platform/core/ref.h"
#include "platform/core/systems.h"
#include "platform/math/vec.h"

namespace platform {

class Component;
class SceneObject;
class TextureCache;
class UiGraphic;
class World;

/// The topmost UI tap target (an enabled graphic with `raycastTarget` on an active object) under
/// `screen` pixels; none.
UiGraphic* uiTapTargetAt(const World& world, Vec2 screen, TextureCache& textures);

/// Delivers the pointer to what it lands on, as the world's tap phase of every frame. UI and world
/// taps are independent: a press goes to the topmost UI tap target's pointer target (and, unless
/// that one drags by itself, to the nearest drag-taking target above it, which may take the press
/// over: then the first is cancelled, so a drag on a list never clicks its buttons) and also to the
/// topmost collider (`PhysicsWorld::collidersAt` under the main camera's view of the pointer). A
/// world tap
/// (`Component::onTap` on every enabled component of the collider's object) happens when the
/// press is released over the object it went down on. Without a physics world or a main
/// camera there are no world taps.
class TapRouter : public TapSystem {
public:
    /// `textures` (outlives the router) gives the pictures for alpha thresholds.
    explicit TapRouter(TextureCache& textures) : textures_(textures) {}

    /// Uses this frame's input.
    void route(World& world) override;

private:
    void routeUi(World& world);
    void routeWorld(World& world);

    TextureCache& textures_;
    Ref<Component> pressedUi_;
    /// A scroll view above `pressedUi_` that may take the press over as a drag.
    Ref<Component> draggingUi_;
    Ref<SceneObject> pressedWorld_;
};

}  // namespace platform
