#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/systems.h"
#include "platform/math/vec.h"
#include "platform/physics/overlap_backend.h"

namespace platform {

class Collider;
class Component;
class SceneObject;
class World;

/// Reports the overlaps of the scene's colliders after every physics step.
///
/// Constructing it installs it as the world's physics system and as the world's
/// `PhysicsWorld` service, where colliders find it; colliders already enabled join at once.
/// Destroying it removes both. Create it after the world and destroy it before.
///
/// For each pair of touching colliders on different objects, after each step:
/// - with a trigger on either side: `onTriggerEnter` on the first step they overlap,
///   `onTriggerStay` on every following step they still overlap, `onTriggerExit` on the first
///   step they no longer do;
/// - otherwise: `onCollisionEnter` on the first step they overlap.
/// Every pair of colliders is tested: zones overlapping zones are reported too. Contacts are
/// collected during the step and delivered after it: exits, then enters, then stays, each in the
/// order the pairs' colliders were enabled. Each goes to every started, enabled component of both
/// objects (while active in the hierarchy), with the other side's collider as `other`.
///
/// Disabling a collider, or deactivating or destroying its object, ends its contacts with an
/// exit on the next step; enabling it again starts afresh with an enter. When the other
/// collider has been destroyed by then, `other` is a stand-in outside the scene that lives for
/// the delivery: a disabled collider of the same class and settings, on an inactive object
/// that keeps the name, tag and last world pose.
class PhysicsWorld final : public PhysicsSystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void step(World& world, float fixedDeltaTime) override;

    /// Colliders taking part (enabled, on objects active in the hierarchy) whose shape
    /// contains `point` (world x, y) at their objects' current transforms, topmost first.
    /// Topmost means nearest the camera, which looks along +z: the smaller world z of the
    /// object first; at equal z, the collider enabled last first. Sprite sorting is not known
    /// here: a caller that draws by sorting order reorders the list itself.
    std::vector<Collider*> collidersAt(Vec2 point) const;

    /// Colliders taking part.
    std::size_t colliderCount() const { return live_.size(); }

private:
    friend class Collider;

    struct Entry;
    struct Pair {
        Entry* a;  // the one enabled first
        Entry* b;
        bool trigger;
    };
    using Hook = void (Component::*)(Collider&);

    void add(Collider& collider);
    void remove(Collider& collider);
    /// The collider is about to be deleted: keeps a stand-in if its contacts still need exits.
    void destroying(Collider& collider);
    void drop(Entry& entry);

    void collectTouching(std::vector<Pair>& out);
    void deliver(const Pair& pair, Hook hook);
    void deliverTo(Entry& self, Entry& other, Hook hook);

    World& world_;
    std::unique_ptr<OverlapBackend> backend_;
    std::vector<std::unique_ptr<Entry>> entries_;       // in enabling order
    std::unordered_map<const Collider*, Entry*> live_;  // entries taking part
    std::vector<Entry*> byProxy_;
    std::vector<Pair> touching_;  // at the last step, ordered by enabling
    std::uint64_t nextSerial_ = 1;

    // Scratch kept between steps so that a step allocates nothing.
    std::vector<std::pair<OverlapBackend::ProxyId, OverlapBackend::ProxyId>> proxyPairs_;
    std::vector<Pair> current_;
    std::vector<Pair> exits_, enters_, stays_;
};

}  // namespace platform
