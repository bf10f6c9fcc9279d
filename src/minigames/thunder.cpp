/*
 * Plays one lightning bolt through delayed calls: start grows it and schedules Bang, which opens
 * the hurt window, and nohurt closes the window, withdraws the bolt and has it destroyed. Both
 * trigger callbacks feed strike, which acts only while hurt is set.
 */
#include "minigames/thunder.h"

#include "minigames/game_barrage.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/render/camera_effects.h"
#include "platform/tween/ease.h"
#include "platform/tween/object_tweens.h"

namespace zhuxi {
namespace {

constexpr float kStrike = 0.2f;
constexpr float kFlash = 0.7f;
constexpr float kWithdrawnY = 6.5f;

}  // namespace

void Thunder::start() {
    platform::World& w = world();
    platform::SceneObject* camera = w.find("Main Camera");
    Toon = camera ? camera->getComponent<platform::ToonEffect>() : nullptr;
    if (!Toon) {
        w.log().error("Thunder: scene \"" + w.activeSceneName() +
                      "\" has no ToonEffect on \"Main Camera\"; strikes do not flash");
    }
    platform::tweenLocalScale(object(), platform::VectorAxis::Y, 1.6f, 0.7f)
        .setEase(platform::Ease::OutQuad);
    invoke("Bang", wait_speed);
}

void Thunder::Bang() {
    hurt = true;
    invoke("nohurt", kStrike);
}

void Thunder::nohurt() {
    // Reached at 0.5 + 0.2 = 0.7 s, just as the growth ends; the bolt is destroyed at about 1.7 s.
    // A hit late in the window calls CloseFlash at about 1.4 s, while the bolt still exists, so
    // kFlash must stay below this delay.
    hurt = false;
    platform::tweenPosition(object(), platform::VectorAxis::Y, kWithdrawnY, 0.5f);
    world().destroy(object(), 1);
}

// The engine reports the first step of an overlap as an enter and the later ones as stays: both
// are steps in which the avatar is inside the bolt.
void Thunder::onTriggerEnter(platform::Collider& other) {
    strike(other);
}

void Thunder::onTriggerStay(platform::Collider& other) {
    strike(other);
}

void Thunder::strike(platform::Collider& other) {
    if (other.object().name() != "Player" || !hurt) {
        return;
    }
    // Cleared before the hit is passed on, so the stays that follow cannot hurt again.
    hurt = false;
    hurtAvatar(world(), "Thunder");
    invoke("CloseFlash", kFlash);
    if (Toon) {
        Toon->setEnabled(true);
    }
}

void Thunder::CloseFlash() {
    if (Toon) {
        Toon->setEnabled(false);
    }
}

}  // namespace zhuxi
