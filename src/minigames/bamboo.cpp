/*
 * Runs a tap-timing game: physicsUpdate sweeps Ball from side to side, and update judges each tap
 * by where Ball is at that moment. Taps count only while starttime is above 0, so it holds them
 * off both before play and after the win. Hits add up in way until the winning one stores story
 * progress and queues BackMap.
 */
#include "minigames/bamboo.h"

#include <string>

#include "audio/sound_effects.h"
#include "minigames/minigame_components.h"
#include "platform/core/world.h"
#include "platform/input/input_state.h"
#include "platform/log/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

constexpr float kSweepStep = 25;
constexpr float kSweepLeft = -592;
constexpr float kSweepRight = 602;
constexpr float kZoneLeft = -120;
constexpr float kZoneRight = 110;
constexpr std::int32_t kHitsBeforeWin = 6;

void activate(const platform::Ref<platform::SceneObject>& object) {
    if (object) {
        object->setActive(true);
    }
}

}  // namespace

void Bamboo::start() {
    if (!Ball) {
        world().log().error("Bamboo: scene \"" + world().activeSceneName() +
                            "\" has no Ball; every tap is a miss");
    }
    StartSe();
}

void Bamboo::StartSe() {
    countdownStep(*this, startse++, 5.3f);
}

void Bamboo::update() {
    platform::World& w = world();
    starttime += w.time().deltaTime;
    if (w.input().pointerWentDown() && starttime > 0) {
        activate(Do);
        // Without a Ball, x takes the zone's left edge, which the strict comparison leaves
        // outside, so the tap is a miss.
        const float x = Ball ? Ball->localPosition().x : kZoneLeft;
        if (x > kZoneLeft && x < kZoneRight) {
            good();
        } else {
            bad();
        }
    }
}

void Bamboo::physicsUpdate() {
    if (!Ball) {
        return;
    }
    const float x = Ball->localPosition().x;
    // The limit is tested before the move, so Ball can pass an end by up to one step. The step
    // that finds it there only turns it round.
    if (ballleft) {
        if (x > kSweepLeft) {
            Ball->translate({-kSweepStep, 0, 0});
        } else {
            ballleft = false;
        }
    } else {
        if (x < kSweepRight) {
            Ball->translate({kSweepStep, 0, 0});
        } else {
            ballleft = true;
        }
    }
}

void Bamboo::good() {
    platform::World& w = world();
    activate(Good);
    ++way;
    // Hits one to six return early, the first two changing the picture to number 2 and then 3; the
    // seventh goes on to the win.
    if (way <= kHitsBeforeWin) {
        if (way == 1 || way == 2) {
            showSprite(w, CG ? &CG->object() : nullptr, "UI/Bamboo/" + std::to_string(way + 1),
                       "Bamboo: CG");
        }
        playEffect(w, "Music/Se/UP", 0.45f, 1.5f);
        return;
    }
    // With update adding frame time, this blocks taps for about 100 seconds, far longer than the 5
    // until BackMap.
    starttime = -100;
    silenceMusic(w);
    playEffect(w, "Music/Se/GE", 0.65f, 1);
    activate(End);
    // Story progress is only raised: a stored 12 stays 12.
    if (w.store().getInt(keys::kStoryWay) <= 9) {
        w.store().setInt(keys::kStoryWay, 10);
    }
    invoke("BackMap", 5);
}

void Bamboo::bad() {
    activate(Bad);
    playEffect(world(), "Music/Se/Cant", 0.5f, 1.2f);
}

void Bamboo::BackMap() {
    world().loadScene("Night3");
}

}  // namespace zhuxi
