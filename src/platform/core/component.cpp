/*
 * Holds the parts of a component that need its object, world or type: state queries, enabling and
 * delayed operations.
 */
#include "platform/core/component.h"

#include <algorithm>
#include <string>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace platform {

World& Component::world() const {
    return object_->world();
}

bool Component::destroyed() const {
    return destroyPending_ || object_->destroyed();
}

bool Component::activeAndEnabled() const {
    return enabled_ && object_->activeInHierarchy();
}

void Component::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    // Before creation or under an inactive object only the flag changes and no hook runs.
    if (!created_ || !object_->activeInHierarchy()) {
        return;
    }
    if (enabled) {
        onEnable();
    } else {
        // Counted first, so onDisable() already sees the new value.
        ++disableCount_;
        onDisable();
    }
}

void Component::invoke(std::string_view operation, float delay) {
    const Operation* op = type_->operation(operation);
    PLATFORM_ASSERT(op,
                    type_->name() + " has no operation named \"" + std::string(operation) + "\"");
    World& w = world();
    // A negative delay counts as 0: at time 12.5, -1 falls due at 12.5.
    w.delayedCalls().schedule(w.time().time + std::max(0.0f, delay), *this, *op);
}

}  // namespace platform
