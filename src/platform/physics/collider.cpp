/*
 * Works out where a collider's shape lies in world units and tells the physics world when the
 * collider is enabled, disabled or deleted. placed() reads position, rotation and scale from the
 * object and leaves kind and size to the subclass through sizeShape. PhysicsWorld calls it when a
 * collider joins and again at each step, so nothing here has to watch for movement. The hooks do
 * nothing while no PhysicsWorld service is set.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/core/component_registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"

namespace platform {
namespace {

float angleAboutZ(Quat q) {
    if (q.x == 0 && q.y == 0) {
        return 2 * std::atan2(q.z, q.w);  // the usual case, without the full Euler decomposition
    }
    return q.toEuler().z * (std::numbers::pi_v<float> / 180);
}

// Equal values with different bits, such as 0 and -0, only cost one more calculation of the angle.
bool sameBits(const Quat& a, const Quat& b) {
    return std::memcmp(&a, &b, sizeof(Quat)) == 0;
}

}  // namespace

bool PlacedShape::empty() const {
    // The negated test makes a NaN size count as empty too.
    return kind == Kind::box ? !(halfSize.x > 0 && halfSize.y > 0) : !(radius > 0);
}

bool PlacedShape::contains(Vec2 point) const {
    if (empty()) {
        return false;
    }
    // Into the turned frame, relative to the shape's centre.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Vec2 d = point - origin;
    // Turning by -angle undoes the rotation: at 90 degrees, (0, 2) becomes (2, 0), to be compared
    // with an unturned shape.
    const Vec2 local = Vec2{c * d.x + s * d.y, -s * d.x + c * d.y} - center;
    if (kind == Kind::box) {
        return std::abs(local.x) <= halfSize.x && std::abs(local.y) <= halfSize.y;
    }
    return local.x * local.x + local.y * local.y <= radius * radius;
}

PlacedShape Collider::placed() const {
    const SceneObject& o = object();
    const Vec3 scale = o.lossyScale();
    PlacedShape shape;
    shape.origin = o.position().xy();
    // Objects seldom turn once placed: the angle is worked out again only when they do.
    const Quat rotation = o.rotation();
    if (!sameBits(rotation, angleOf_)) {
        angleOf_ = rotation;
        angle_ = angleAboutZ(rotation);
    }
    shape.angle = angle_;
    // The sign of the scale is kept, so a mirrored object mirrors the offset; sizeShape takes
    // absolute values, since a size has no side.
    shape.center = {offset.x * scale.x, offset.y * scale.y};
    sizeShape(shape, scale);
    return shape;
}

void Collider::onEnable() {
    if (PhysicsWorld* physics = world().service<PhysicsWorld>()) {
        physics->add(*this);
    }
}

void Collider::onDisable() {
    if (PhysicsWorld* physics = world().service<PhysicsWorld>()) {
        physics->remove(*this);
    }
}

void Collider::onDestroy() {
    if (PhysicsWorld* physics = world().service<PhysicsWorld>()) {
        physics->destroying(*this);
    }
}

void BoxCollider::sizeShape(PlacedShape& shape, Vec3 scale) const {
    shape.kind = PlacedShape::Kind::box;
    shape.halfSize = {std::abs(size.x * scale.x) / 2, std::abs(size.y * scale.y) / 2};
}

void BoxCollider::copySettingsTo(Collider& target) const {
    // The cast is unchecked: target must be a BoxCollider, which PhysicsWorld ensures by creating
    // it from this collider's type().
    auto& box = static_cast<BoxCollider&>(target);
    box.isTrigger = isTrigger;
    box.offset = offset;
    box.size = size;
}

void CircleCollider::sizeShape(PlacedShape& shape, Vec3 scale) const {
    shape.kind = PlacedShape::Kind::circle;
    // Scale (2, -3) with radius 0.5 gives 1.5; the shape stays a circle under uneven scale.
    shape.radius = std::abs(radius) * std::max(std::abs(scale.x), std::abs(scale.y));
}

void CircleCollider::copySettingsTo(Collider& target) const {
    auto& circle = static_cast<CircleCollider&>(target);
    circle.isTrigger = isTrigger;
    circle.offset = offset;
    circle.radius = radius;
}

void registerPhysicsComponents(ComponentRegistry& registry) {
    registry.add<BoxCollider>("BoxCollider");
    registry.add<CircleCollider>("CircleCollider");
}

}  // namespace platform
