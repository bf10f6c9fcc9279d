/*
 * Plays a sound, shows a popup and records the achievement; the first two depend on what the scene
 * offers, but the key is written in every case.
 */
#include "story/achievement.h"

#include "audio/sound_effects.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi {

void grantAchievement(platform::World& world, int n) {
    if (soundEffectPlayer(world)) {
        playEffect(world, "Music/Se/Win", 0.7f, 1.1f);
    }
    if (platform::SceneObject* canvas = world.find("Canvas")) {
        if (platform::SceneObject* popup = world.instantiate("Prefabs/AchievementGet", canvas)) {
            popup->makeRect().anchoredPosition = {-980, -300};
        }
    } else {
        world.log().error("achievement " + std::to_string(n) + ": scene \"" +
                          world.activeSceneName() + "\" has no \"Canvas\" for the popup");
    }
    // Nothing checks for an earlier grant: a repeated call plays and shows everything again and
    // stores the same 1.
    world.store().setInt(keys::achievement(n), 1);
}

}  // namespace zhuxi
