#pragma once

#include <optional>

#include "platform/math/vec.h"

namespace platform {

class World;

/// Trigger and collision detection, stepped by the world at a fixed rate. A backend delivers
/// the contacts of a step through the components' hooks after the step, never during it.
class PhysicsSystem {
public:
    virtual ~PhysicsSystem() = default;
    virtual void step(World& world, float fixedDeltaTime) = 0;
};

/// Advances every running tween by the frame time.
class TweenSystem {
public:
    virtual ~TweenSystem() = default;
    virtual void advance(World& world, float deltaTime) = 0;
};

/// Hands the frame's pointer to what it lands on: interface elements first, then colliders.
class TapSystem {
public:
    virtual ~TapSystem() = default;
    virtual void route(World& world) = 0;
};

/// Draws the scene at the end of a frame.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    virtual void draw(World& world) = 0;
    /// Pixels of the picture it draws now, or none when that is not its to say.
    virtual std::optional<Vec2> pictureSize() const { return std::nullopt; }
};

}  // namespace platform
