/*
 * Gives a projectile a random tilt and picture, then moves it down, speeding up, until it drops
 * below the limit or meets "Player". Either end clears fall before calling Bang, so a projectile
 * that has landed can't also hurt the avatar.
 */
#include "minigames/barrage.h"

#include "minigames/game_barrage.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/random/random.h"

namespace zhuxi {
namespace {

constexpr float kReferenceHeight = 1080;
constexpr float kTopSpeed = 90;
constexpr float kGone = -6;
constexpr int kPictures = 3;

float heightScale(const platform::World& world) {
    return world.screenSize().y / kReferenceHeight;
}

}  // namespace

void Barrage::start() {
    platform::World& w = world();
    add_speed = 2;
    speed = speed * heightScale(w);
    object().rotate({0, 0, static_cast<float>(w.random().range(12, 23))});
    const int shown = w.random().range(0, kPictures);
    for (int c = 0; c < kPictures; ++c) {
        if (platform::SceneObject* picture = object().child(static_cast<std::size_t>(c))) {
            picture->setActive(c == shown);
        }
    }
}

void Barrage::update() {
    platform::World& w = world();
    if (speed < kTopSpeed) {
        // Growth is per frame, not per second: on a screen 1080 high the factor is 2 × 0.0045 × 1
        // + 1 = 1.009. The cap is tested before multiplying, so the last step may end slightly
        // above 90.
        speed = speed * (add_speed * 0.0045f * heightScale(w) + 1);
    }
    if (fall) {
        object().translate({0, -w.time().deltaTime * speed, 0});
        if (object().position().y < kGone) {
            fall = false;
            Bang();
        }
    }
}

void Barrage::onTriggerEnter(platform::Collider& other) {
    if (other.object().name() == "Player" && fall) {
        fall = false;
        Bang();
        hurtAvatar(world(), "Barrage");
    }
}

void Barrage::Bang() {
    world().destroy(object());
}

}  // namespace zhuxi
