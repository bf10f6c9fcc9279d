/*
 * Offers an object's instruction lines to the player, either by itself a moment after the scene
 * starts or on a tap. Start fixes the scene name that the progress keys are built from and
 * schedules StartTalk, which decides whether to begin; both routes end in JustInstruct, which may
 * refuse.
 */
#include "dialogue/instruct.h"

#include <optional>
#include <string>

#include "dialogue/find_player.h"
#include "dialogue/player.h"
#include "dialogue/script_line.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi {

void Instruct::start() {
    platform::World& w = world();
    const std::string& self = object().name();
    if (self.find("DOG") != std::string::npos) {
        // The number is read from index 3 on: "DOG4" gives 4, and a stored 1 for dog 4 removes the
        // object.
        const std::optional<int> n = script::parseDecimal(self.size() > 3 ? self.substr(3) : "");
        if (!n) {
            w.log().error("Instruct \"" + self + "\" in scene \"" + w.activeSceneName() +
                          "\": a dog's name is \"DOG\" and its number; it is kept as a "
                          "plain instruction source");
        } else if (w.store().getInt(keys::dog(*n)) == 1) {
            w.destroy(object());
        }
    }
    scene = w.activeSceneName();
    // With StartSayWait 0 this comes due just after the one-second delay set in Player::start,
    // which leaves free false; JustInstruct does nothing until it is true.
    invoke("StartTalk", StartSayWait + 1.01f);
}

void Instruct::StartTalk() {
    platform::World& w = world();
    const std::string key =
        keys::instruct(object().name(), scene, w.store().getInt(keys::kStoryWay));
    // A Story scene or LoopSay ignores the key; StartSay alone needs it at 0.
    const bool starts = scene.find("Story") != std::string::npos || LoopSay ||
                        (StartSay && w.store().getInt(key) == 0);
    if (!starts) {
        return;
    }
    w.store().setInt(key, 1);
    if (Player* player = findPlayer(w, "Instruct \"" + object().name() + "\"")) {
        player->JustInstruct(*this);
    }
}

void Instruct::onTap() {
    if (Player* player = findPlayer(world(), "Instruct \"" + object().name() + "\"")) {
        player->JustInstruct(*this);
    }
}

void Instruct::update() {
    platform::World& w = world();
    if (w.input().keyWentDown(platform::Key::I)) {
        w.store().setInt(keys::instruct(object().name(), scene, w.store().getInt(keys::kStoryWay)),
                         0);
    }
}

}  // namespace zhuxi
