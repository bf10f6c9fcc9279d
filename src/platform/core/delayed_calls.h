#pragma once

#include <cstdint>
#include <queue>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/core/ref.h"

namespace platform {

class SceneObject;

/// Calls scheduled for a later frame: component operations by name, and delayed destruction.
/// Calls fall due in order of due time, then of scheduling; nothing cancels them, but a call
/// whose target is gone (or whose component is disabled or being destroyed) when it falls due
/// is dropped.
class DelayedCalls {
public:
    void schedule(double due, Component& target, const Operation& operation);
    void scheduleDestroy(double due, SceneObject& target);

    /// Runs the calls due at `now` that were scheduled before this run began; calls they
    /// schedule for `now` wait for the next frame.
    void runDue(double now, World& world);
    std::size_t pending() const { return queue_.size(); }

private:
    struct Entry {
        double due;
        std::uint64_t sequence;
        Ref<Component> component;  // an operation on a component, or
        const Operation* operation;
        Ref<SceneObject> destroyTarget;  // the object to destroy
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
        }
    };

    std::priority_queue<Entry, std::vector<Entry>, Later> queue_;
    std::uint64_t nextSequence_ = 0;
};

}  // namespace platform
