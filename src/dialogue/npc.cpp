/*
 * Connects a character to the player's talk runner: both the delayed StartTalk and a tap set who
 * to this NPC and then call JustTalk, in that order because the talk commands read their lines
 * through who. Start hides a character already marked gone and schedules nothing for it.
 */
#include "dialogue/npc.h"

#include <string>

#include "audio/sound_effects.h"
#include "dialogue/find_player.h"
#include "dialogue/player.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi {

void NPC::start() {
    platform::World& w = world();
    scene = w.activeSceneName();
    const std::string& self = object().name();
    if (w.store().getInt(keys::gone(self, scene)) == 1) {
        object().setActive(false);
        return;
    }
    if (object().tag() != "LoadScene") {
        object().setTag("NPC");
    }
    if (noLoop) {
        // A copy taken here, so repeat visits say the first-visit lines.
        LoopTalk = Talk;
    }
    // 0.04 s longer than Instruct's delay, so with equal waits an instruction source comes due
    // first.
    invoke("StartTalk", StartSayWait + 1.05f);
    if (auto* box = object().getComponent<platform::BoxCollider>()) {
        box->setEnabled(false);
        invoke("waitOpen", 0.01f);
    }
}

void NPC::waitOpen() {
    if (auto* box = object().getComponent<platform::BoxCollider>()) {
        box->setEnabled(true);
    }
}

void NPC::StartTalk() {
    platform::World& w = world();
    const std::string key = keys::talk(object().name(), scene, w.store().getInt(keys::kStoryWay));
    const std::int32_t heard = w.store().getInt(key);
    w.log().info(key + "：" + std::to_string(heard));
    // The key is only read here; noLoop overrides it, and the object may have been hidden during
    // the wait.
    if (StartSay && (heard == 0 || noLoop) && object().activeInHierarchy()) {
        if (Player* player = findPlayer(w, "NPC \"" + object().name() + "\"")) {
            player->who = this;
            player->JustTalk();
        }
    }
}

void NPC::onTap() {
    invoke("waitTalk", 0);
}

void NPC::waitTalk() {
    platform::World& w = world();
    Player* player = findPlayer(w, "NPC \"" + object().name() + "\"");
    // A refused tap is dropped, not kept for later.
    if (!player || !(player->Idle_time > 0.1f && player->free)) {
        return;
    }
    if (soundEffectPlayer(w)) {
        playEffect(w, "Music/Se/Popup", 0.15f, 0.9f);
    }
    player->who = this;
    player->JustTalk();
}

void NPC::update() {
    platform::World& w = world();
    if (!w.input().keyWentDown(platform::Key::I)) {
        return;
    }
    const std::string& self = object().name();
    // Groups both writes; it lives until the function returns.
    const platform::ProgressStore::Transaction cleared(w.store());
    w.store().setInt(keys::talk(self, scene, w.store().getInt(keys::kStoryWay)), 0);
    w.store().setInt(keys::gone(self, scene), 0);
}

}  // namespace zhuxi
