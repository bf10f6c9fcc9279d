#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/ref.h"

namespace platform {

class Collider;
class ComponentType;
class SceneObject;
class World;

/// Base of every behaviour attached to a scene object. The world calls the hooks; see
/// `World::step` for the order within a frame.
///
/// Lifetime rules: `onCreate` runs once, when the object is first active in the scene (at load,
/// at instantiation, or on a later first activation), followed by `onEnable` if the component is
/// enabled. `start` runs once before the component's first frame step. Physics and trigger hooks
/// reach only started components.
class Component : public Tracked {
public:
    ~Component() override = default;

    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() {}
    /// Once per fixed physics step (0.02 s).
    virtual void physicsUpdate() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onCollisionEnter(Collider& /*other*/) {}
    /// The primary press went down and came up on this object's collider.
    virtual void onTap() {}
    virtual void onDestroy() {}

    SceneObject& object() const { return *object_; }
    World& world() const;
    const ComponentType& type() const { return *type_; }

    bool enabled() const { return enabled_; }
    /// The start hook has run.
    bool started() const { return started_; }
    void setEnabled(bool enabled);
    /// Destroy was called on the component, its object or an ancestor; it goes at frame end.
    bool destroyed() const;
    /// Enabled, and its object is active in the hierarchy.
    bool activeAndEnabled() const;
    /// Rises each time the component is disabled (directly or through its object), so that
    /// work started while it was enabled can tell it has been interrupted since.
    std::uint32_t disableCount() const { return disableCount_; }

    /// Schedules this component's operation `operation` (registered with its type) to run after
    /// `delay` seconds. The call is dropped if, when it falls due, the component is destroyed
    /// or disabled; it still runs while only the object is inactive. An unregistered name is a
    /// programming error.
    void invoke(std::string_view operation, float delay);

private:
    friend class SceneObject;
    friend class World;

    SceneObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool destroyPending_ = false;
    std::uint32_t disableCount_ = 0;
};

}  // namespace platform
