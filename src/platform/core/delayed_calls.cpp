#include "platform/core/delayed_calls.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace platform {
namespace {

// Delays are authored as floats; without this slack a 0.55f delay would slip a frame.
constexpr double kDueSlack = 1e-6;

}  // namespace

void DelayedCalls::schedule(double due, Component& target, const Operation& operation) {
    queue_.push({due, nextSequence_++, Ref<Component>(&target), &operation, nullptr});
}

void DelayedCalls::scheduleDestroy(double due, SceneObject& target) {
    queue_.push({due, nextSequence_++, nullptr, nullptr, Ref<SceneObject>(&target)});
}

void DelayedCalls::runDue(double now, World& world) {
    // Take the due calls out first: a call scheduled while they run may sort ahead of one that
    // is already due (within the slack), and must neither run now nor hold that one back.
    std::vector<Entry> due;
    while (!queue_.empty() && queue_.top().due <= now + kDueSlack) {
        due.push_back(queue_.top());
        queue_.pop();
    }
    for (const Entry& entry : due) {
        if (SceneObject* target = entry.destroyTarget.get()) {
            world.destroy(*target);
        } else if (Component* c = entry.component.get()) {
            if (c->enabled() && !c->destroyed()) {
                (*entry.operation)(*c);
            }
        }
    }
}

}  // namespace platform
