// The player's frame step: the virtual stick, the hidden reset, the advance of conversations and
// instructions, the test keys and the depth rule; the scene exits and the first second's wait.

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "dialogue/npc.h"
#include "exploration/map.h"
#include "exploration/player_controller.h"
#include "frontend/window_cycle.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "platform/render/screenshot.h"
#include "platform/store/progress_store.h"
#include "platform/system/app_data_folder.h"
#include "platform/tween/object_tweens.h"
#include "platform/ui/display.h"
#include "platform/ui/graphic.h"
#include "story/progress_keys.h"
#include "story/setting.h"

namespace zhuxi {
namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

/// The stick takes presses right of 72 % of the width and below 45 % of the height.
bool inStickZone(platform::Vec2 pointer, platform::Vec2 screen) {
    // The 1e-4 widens the zone at its left limit and narrows it at its top one, which settles a
    // press right on a limit: on a 1000 by 1000 screen x = 720 gives 0.7201 and is taken, y = 450
    // gives 0.4501 and is not.
    return pointer.x / screen.x + 1e-4f > 0.72f && pointer.y / screen.y + 1e-4f < 0.45f;
}

/// Two pointer positions count as the same within the platform's vector tolerance.
bool samePosition(platform::Vec2 a, platform::Vec2 b) {
    const platform::Vec2 d = a - b;
    return d.x * d.x + d.y * d.y < 9.9999994e-11f;
}

/// 1 up, 2 up-right, 3 right, 4 down-right, 5 down, 6 down-left, 7 left, 8 up-left. The limits are
/// tan 30° and tan 60°; which side of each limit is inclusive differs by quadrant.
std::int32_t directionCode(platform::Vec2 down, platform::Vec2 now) {
    const float dx = now.x - down.x;
    const float dy = now.y - down.y;
    // A level drag has no finite ratio; infinity exceeds both limits and so reads as 3 or 7. From
    // (100, 100) to (150, 130) the ratio is 50 / 30 = 1.67, which gives 2. Equal points would come
    // out as 7, so update() tests samePosition() first.
    const float r = dy == 0 ? std::numeric_limits<float>::infinity() : std::fabs(dx / dy);
    constexpr float kTan30 = 0.5773f;
    constexpr float kTan60 = 1.7322f;
    if (dx > 0 && dy > 0) {
        return r <= kTan30 ? 1 : r <= kTan60 ? 2 : 3;
    }
    if (dx <= 0 && dy < 0) {
        return r <= kTan30 ? 5 : r <= kTan60 ? 6 : 7;
    }
    if (dx > 0) {  // dy <= 0
        return r < kTan30 ? 5 : r < kTan60 ? 4 : 3;
    }
    return r < kTan30 ? 1 : r < kTan60 ? 8 : 7;  // dx <= 0, dy >= 0
}

void setKnob(platform::SceneObject* knob, platform::Vec2 anchored) {
    if (knob && knob->rect()) {
        knob->rect()->anchoredPosition = anchored;
    }
}

}  // namespace

void PlayerController::start() {
    Player::start();
    if (platform::SceneObject* camera = world().find("Main Camera")) {
        Map = camera->getComponent<zhuxi::Map>();
    }
}

// Timers run before any input is read, so the tap count can open the reset question and block the
// stick, the conversation and the keys within the same frame.
void PlayerController::update() {
    platform::World& w = world();
    const platform::InputState& input = w.input();
    const float dt = w.time().deltaTime;
    auto* animator = object().getComponent<platform::Animator>();

    if (wait_c > 0) {
        wait_c -= dt;
    }
    Intime += dt;
    // Each press in the stick zone adds 1 and each second takes 1 away, so only a quick burst gets
    // past 20: five taps a second gain about 4 a second and get there in some five seconds. The
    // count restarts even if the question could not be shown.
    if (ReSetPhone > 0) {
        if (ReSetPhone > 20) {
            askFullReset();
            ReSetPhone = 0;
        }
        ReSetPhone -= dt;
    }
    if (wait_ani > 0) {
        wait_ani -= dt;
    }
    if (wait_inani > 0) {
        wait_inani -= dt;
    }

    TheSize = w.screenSize();
    if (confirmingReset()) {
        // The question takes every input until it is answered; time still runs.
        showContinueMarks(false);
        finishWalkPose(animator, dt);
        if (!contains(scene, "Story") && !contains(scene, "Boss")) {
            depthRule();
        }
        // Leaving here also skips testKeys(), so Escape, which cancels the question, does not quit
        // the game while it is open.
        return;
    }
    // These are substring tests, so a longer scene name that contains one of the words is without
    // the stick too. Street4 and Night4 still get the depth rule below.
    const bool stickScene = !contains(scene, "Story") && !contains(scene, "Street4") &&
                            !contains(scene, "Night4") && !contains(scene, "Boss");
    if (free && wait_ani <= 0 && stickScene) {
        MouseNowpos = input.pointerPosition();
        const platform::Vec3 p = object().localPosition();
        if (p.z != p.y) {
            object().setLocalPosition({p.x, p.y, p.y});
        }
        // Only the place where the press begins matters: inRange then holds until release, so the
        // pointer may leave the zone during a drag.
        if (input.pointerWentDown() && inStickZone(input.pointerPosition(), w.screenSize())) {
            ReSetPhone += 1;
            inRange = true;
            MouseDownpos = input.pointerPosition();
        }
        platform::SceneObject* knob = MoveCtrl_point ? MoveCtrl_point->child(0) : nullptr;
        if (!input.pointerHeld()) {
            inRange = false;
            setKnob(knob, {0, 0});
            PlayerMove(0);
        } else if (inRange) {
            if (MoveCtrl) {
                MoveCtrl->setActive(true);
            }
            if (samePosition(MouseNowpos, MouseDownpos)) {
                PlayerMove(0);
                setKnob(knob, {0, 0});
            } else {
                // The knob keeps a fixed offset of 90 from its parent's centre, and turning the
                // parent points it the right way: direction 1 gives 0°, 3 gives -90° (right), 7
                // gives -270° (left).
                setKnob(knob, {0, 90});
                const std::int32_t d = directionCode(MouseDownpos, MouseNowpos);
                if (MoveCtrl_point) {
                    MoveCtrl_point->setLocalEulerAngles(
                        {0, 0, 45.0f - 45.0f * static_cast<float>(d)});
                }
                // Renewed on each walking frame, so finishWalkPose() runs it out only about 0.3 s
                // after the last step.
                ani_close_time = 0.3f;
                PlayerMove(d);
            }
        }
    }

    if (input.anyWentDown() && talk_way > 0 && wait_ani <= 0) {
        NextTalk();
    }
    if (input.anyWentDown() && instruct_way > 0 && wait_inani <= 0) {
        NextInstruct();
    }

    showContinueMarks(true);
    finishWalkPose(animator, dt);

    testKeys();
    if (!contains(scene, "Story") && !contains(scene, "Boss")) {
        depthRule();
    }

    if (input.keyWentDown(platform::Key::Q)) {
        auto* folder = w.service<platform::AppDataFolder>();
        auto* display = w.service<platform::Display>();
        const auto file = folder ? platform::screenshotFile(folder->path, scene) : std::nullopt;
        // `file` is also empty when there is no folder, so the services are tested first to log
        // the right cause.
        if (!folder || !display) {
            w.log().error("Player: no data folder or display to take a screenshot with");
        } else if (!file) {
            w.log().error("Player: scene name \"" + scene +
                          "\" cannot name a screenshot file in the data folder");
        } else {
            display->screenshot(*file);
            w.log().info("截圖了");
        }
    }
}

// Shown on the frames whose key or press steps 6 and 7 take, from the first one on; a taken
// press starts the next line, whose wait hides the mark in the same frame.
void PlayerController::showContinueMarks(bool takesInput) {
    const auto show = [](platform::SceneObject* mark, bool shown) {
        if (mark && mark->activeSelf() != shown) {
            mark->setActive(shown);
        }
    };
    show(talkMark_.get(), takesInput && talk_way > 0 && wait_ani <= 0);
    show(instructMark_.get(), takesInput && instruct_way > 0 && wait_inani <= 0);
}

// PlayerMove() writes a positive facing. When the time runs out the sign is flipped once, so a
// walk to the right (2) ends as -2, which still tells the facing; the next step writes a positive
// value again.
void PlayerController::finishWalkPose(platform::Animator* animator, float dt) {
    if (ani_close_time > 0) {
        if (animator) {
            animator->setEnabled(true);
        }
        ani_close_time -= dt;
        if (ani_close_time <= 0 && animator) {
            animator->setInteger("Move", -animator->getInteger("Move"));
        }
    }
}

// A burst of taps is easily made by accident (a child mashing the stick): losing every
// achievement to it would be lost data, so the gesture asks first. The P key stays immediate.
void PlayerController::askFullReset() {
    if (askedReset_) {
        return;
    }
    platform::World& w = world();
    platform::SceneObject* canvas = w.find("Canvas");
    platform::SceneObject* dialog =
        canvas ? w.instantiate("Prefabs/ResetConfirm", canvas) : nullptr;
    if (!dialog) {
        w.log().error("Player: no reset question could be shown; nothing was reset");
        return;
    }
    resetConfirm_ = dialog;
    askedReset_ = true;
    // Saved before `free` is cleared, since confirmingReset() puts this value back. PlayerMove(0)
    // sets "Stop" here because update() returns before the stick code while the question is open.
    freeBeforeAsking_ = free;
    free = false;
    inRange = false;
    PlayerMove(0);
}

// Also ends the question: the dialog destroys itself on either answer, which empties the
// reference, and the next call gives the player the earlier `free` back. Nothing here learns which
// answer was given.
bool PlayerController::confirmingReset() {
    if (!askedReset_) {
        return false;
    }
    if (resetConfirm_) {
        return true;
    }
    askedReset_ = false;
    free = freeBeforeAsking_;
    return false;
}

void PlayerController::testKeys() {
    platform::World& w = world();
    const platform::InputState& input = w.input();
    if (input.keyWentDown(platform::Key::Escape)) {
        w.quit();
    }
    if (input.keyWentDown(platform::Key::P)) {
        Setting::ReSetAll(w);
    }
    if (input.keyWentDown(platform::Key::LeftAlt) || input.keyWentDown(platform::Key::AltGr)) {
        cycleWindowSize(w, Scr, "Player");
    }
}

// The scale follows a straight line through the two reference heights and is not clamped beyond
// them. With MapSize (-4, 1, 1.2, -0.5), y = -1.5 is half way, so s = 1.2 - 0.5 × 0.5 = 0.95.
// PlayerMove() multiplies its step by this scale, so a smaller boy also covers less ground.
void PlayerController::depthRule() {
    platform::World& w = world();
    if (!Map) {
        if (!reportedNoMap_) {
            reportedNoMap_ = true;
            w.log().error("Player: scene \"" + scene +
                          "\" has no Map on \"Main Camera\"; no depth scaling");
        }
        return;
    }
    const platform::Vec4 size = Map->MapSize;
    // Equal heights would divide by zero below. The flag is shared with the missing-Map reports
    // here and in PlayerMove(), so only the first of these problems is logged.
    if (size.x == size.y) {
        if (!reportedNoMap_) {
            reportedNoMap_ = true;
            w.log().error("Player: scene \"" + scene +
                          "\" has a MapSize with equal reference heights; no depth scaling");
        }
        return;
    }
    const float y = object().localPosition().y;
    const float s = size.z + size.w * (y - size.x) / (size.y - size.x);
    object().setLocalScale({s, s, 0});
    platform::tweenLocalPosition(object(), platform::VectorAxis::Z, y, 0);
}

void PlayerController::waitonesecond() {
    if (Dark) {
        Dark->raycastTarget = false;
    }
    if (MoveCtrl && MoveCtrl->activeInHierarchy()) {
        free = true;
    }
}

void PlayerController::onTriggerEnter(platform::Collider& other) {
    platform::World& w = world();
    platform::SceneObject& exit = other.object();
    // Contacts are ignored until Intime passes 2, so touching an exit on arrival does not load its
    // scene at once.
    if (exit.tag() != "LoadScene" || !(Intime > 2)) {
        return;
    }
    // While the stored story step is 4 or less, the way from Street2 to Street3 is shut: the
    // exit's own NPC speaks instead, and nothing is loaded even if that NPC is missing.
    if (exit.name() == "Street3" && w.store().getInt(keys::kStoryWay) <= 4 && scene == "Street2") {
        who = exit.getComponent<NPC>();
        if (!who) {
            w.log().error("Player: the exit \"Street3\" in \"Street2\" has no NPC to speak");
            return;
        }
        JustTalk();
        return;
    }
    ToWhere = exit.name();
    if (Dark) {
        platform::tweenAlphaOf(*Dark, 1, 0.5f);
    }
    // The load waits 0.05 s longer than the fade, so the darkening has its full 0.5 s.
    invoke("LoadScene", 0.55f);
}

}  // namespace zhuxi
