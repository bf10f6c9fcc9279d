#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/math/rotation.h"
#include "platform/math/vec.h"
#include "platform/physics/overlap_backend.h"

namespace platform {

/// Base of the 2D shapes whose overlaps reach the components' trigger and collision hooks
/// (see `PhysicsWorld` for when each hook runs). A collider takes part while it is enabled and
/// its object is active in the hierarchy. At every physics step it follows its object's world
/// position (x, y), rotation about z and lossy scale. Nothing is ever pushed apart: the game
/// moves everything itself.
class Collider : public Component {
public:
    /// Overlaps with a trigger on either side are reported through the trigger hooks; overlaps
    /// of two non-triggers through `onCollisionEnter`.
    bool isTrigger = false;
    /// Centre of the shape in the object's local units (scaled with the object).
    Vec2 offset;

    /// The shape where the object's current world transform puts it.
    PlacedShape placed() const;
    /// `point` (world x, y) lies in the shape at the object's current transform.
    bool overlapsPoint(Vec2 point) const { return placed().contains(point); }

    void onEnable() final;
    void onDisable() final;
    void onDestroy() final;

protected:
    /// Fills the kind and size of `shape` for an object of world scale `scale`.
    virtual void sizeShape(PlacedShape& shape, Vec3 scale) const = 0;
    /// Copies the trigger flag and the shape into `target`, a collider of the same class.
    virtual void copySettingsTo(Collider& target) const = 0;

private:
    friend class PhysicsWorld;

    // The angle about z of the last rotation placed.
    mutable Quat angleOf_;
    mutable float angle_ = 0;
};

/// A rectangle centred on `offset`. With the object turned, the rectangle turns with it.
class BoxCollider : public Collider {
public:
    /// Width and height in the object's local units.
    Vec2 size{1, 1};

protected:
    void sizeShape(PlacedShape& shape, Vec3 scale) const override;
    void copySettingsTo(Collider& target) const override;

public:
    static void describe(ComponentTypeBuilder<BoxCollider>& type) {
        type.field("isTrigger", &BoxCollider::isTrigger)
            .field("offset", &BoxCollider::offset)
            .field("size", &BoxCollider::size);
    }
};

/// A circle centred on `offset`, its radius scaled by the larger of the object's x and y scales.
class CircleCollider : public Collider {
public:
    /// In the object's local units.
    float radius = 0.5f;

protected:
    void sizeShape(PlacedShape& shape, Vec3 scale) const override;
    void copySettingsTo(Collider& target) const override;

public:
    static void describe(ComponentTypeBuilder<CircleCollider>& type) {
        type.field("isTrigger", &CircleCollider::isTrigger)
            .field("offset", &CircleCollider::offset)
            .field("radius", &CircleCollider::radius);
    }
};

/// Registers "BoxCollider" (fields "isTrigger", "offset", "size") and "CircleCollider"
/// ("isTrigger", "offset", "radius").
void registerPhysicsComponents(ComponentRegistry& registry);

}  // namespace platform
