/*
 * Picks once, at start, which of two children is visible, from the stored value of achievement 2.
 * Granting it later changes nothing until start runs again; a missing child is logged and neither
 * is touched.
 */
#include "dialogue/fat_boy_die.h"

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi {

void FatBoyDie::start() {
    platform::World& w = world();
    platform::SceneObject* before = object().child(0);
    platform::SceneObject* after = object().child(1);
    if (!before || !after) {
        w.log().error("FatBoyDie \"" + object().name() + "\" in scene \"" + w.activeSceneName() +
                      "\" needs two children");
        return;
    }
    const bool owned = w.store().getInt(keys::achievement(2)) != 0;
    before->setActive(!owned);
    after->setActive(owned);
}

}  // namespace zhuxi
