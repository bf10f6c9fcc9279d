/*
 * Chooses once, at start, which group's members are visible for the stored story step. It switches
 * the members, not the groups themselves, and a later change of step has no effect until start
 * runs again.
 */
#include "dialogue/story_way_npc.h"

#include <optional>

#include "dialogue/script_line.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi {

void StoryWayNPC::start() {
    platform::World& w = world();
    scene = w.activeSceneName();
    platform::SceneObject& self = object();
    // Everything is hidden first, so groups that are skipped or not chosen stay hidden.
    for (std::size_t c = 0; c < self.childCount(); ++c) {
        platform::SceneObject* group = self.child(c);
        for (std::size_t g = 0; g < group->childCount(); ++g) {
            group->child(g)->setActive(false);
        }
    }
    const int step = w.store().getInt(keys::kStoryWay);
    for (std::size_t c = 0; c < self.childCount(); ++c) {
        platform::SceneObject* group = self.child(c);
        const std::optional<int> upTo = script::parseDecimal(group->name());
        if (!upTo) {
            w.log().error("StoryWayNPC \"" + self.name() + "\" in scene \"" + scene +
                          "\": group \"" + group->name() + "\" is not named by a step; skipped");
            continue;
        }
        // With groups "3", "6" and "10", step 4 shows "6" and step 11 shows none. The break makes
        // child order matter.
        if (*upTo >= step) {
            for (std::size_t g = 0; g < group->childCount(); ++g) {
                group->child(g)->setActive(true);
            }
            break;
        }
    }
}

}  // namespace zhuxi
