#include "minigames/game_player.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

constexpr float kRowY = -3.33f;
constexpr float kReach = 6.6f;
constexpr float kWideAspect = 1.777777f;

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
    if (screen.x <= 0 || screen.y <= 0) {
        return;
    }
    const float p = w.input().pointerPosition().x;
    const float h = std::floor(screen.x / 2);
    const float x = (p - h) / screen.x * 18 * ((screen.x / screen.y) / kWideAspect);
    object().setLocalPosition({std::clamp(x, -kReach, kReach), kRowY, 0});
}

}  // namespace zhuxi
