/*
 * Keeps the boss battle's avatar on a fixed row under the pointer, with a pixel-to-unit scale that
 * works out to depend on screen height alone, and sets its starting hit points from two stored
 * flags.
 */
#include "minigames/game_player.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

constexpr float kRowY = -3.33f;
constexpr float kWideAspect = 1.777777f;

/// Local units a pixel of pointer movement carries the avatar.
float unitsPerPixel(platform::Vec2 screen) {
    return 18 * ((screen.x / screen.y) / kWideAspect) / screen.x;
}

}  // namespace

void GamePlayer::onCreate() {
    const platform::ProgressStore& store = world().store();
    hp = 5;
    if (store.getInt(keys::kMoreHp1) == 1) {
        ++hp;
    }
    if (store.getInt(keys::kMoreHp2) == 1) {
        ++hp;
    }
}

void GamePlayer::update() {
    platform::World& w = world();
    const platform::Vec2 screen = w.screenSize();
    // unitsPerPixel divides by both sizes, so a zero size must stop here.
    if (screen.x <= 0 || screen.y <= 0) {
        return;
    }
    const float x = avatarXFor(w.input().pointerPosition().x, screen);
    object().setLocalPosition({std::clamp(x, -kReach, kReach), kRowY, 0});
}

// On a 1920 by 1080 screen a pixel is about 18 / 1920 = 0.009375 units: a pointer at 1600 gives
// 640 * 0.009375 = 6.0, and one at 1920 gives 9, which update holds at 6.6.
float GamePlayer::avatarXFor(float pointerX, platform::Vec2 screen) {
    return (pointerX - std::floor(screen.x / 2)) * unitsPerPixel(screen);
}

float GamePlayer::pointerXFor(float avatarX, platform::Vec2 screen) {
    return avatarX / unitsPerPixel(screen) + std::floor(screen.x / 2);
}

}  // namespace zhuxi
