/*
 * Runs a timed swipe game: start fills a row with random arrow notes, update runs the lock cd and
 * the clock, and a pointer release goes through judgeSwipe to Right or Wrong. Those two judge the
 * first note of the row, so the row advances only on a right answer. A positive cd bars swipes and
 * the settings panel, and a high one also stops the clock. An open panel holds both timers and
 * blocks swipes. Clearing the row leads back to picking flowers or to the winning end, depending
 * on the stored flower count.
 */
#include "minigames/make_flower.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/sound_effects.h"
#include "frontend/panels.h"
#include "minigames/minigame_components.h"
#include "platform/core/world.h"
#include "platform/input/input_state.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/store/progress_store.h"
#include "platform/tween/object_tweens.h"
#include "platform/ui/graphic.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

constexpr int kNotes = 20;
constexpr float kNoteSpacing = 3;
constexpr float kTimeCap = 10;
// Any lock this long or longer means the game has ended.
constexpr float kEnded = 99;
constexpr float kClockStops = 30;

enum class Direction { None, Right, Up, Left, Down };

// The modulo folds a full turn back to zero: 359.9995 becomes 360.0005, then 360, then 0, which is
// Right. Angles off the quarter turns give None, which no swipe matches.
Direction directionOf(const platform::SceneObject& note) {
    const float z = note.eulerAngles().z;
    // The angle comes back through a rotation: round off the float noise before truncating,
    // or a quarter turn could read 89.
    const int degrees = static_cast<int>(std::floor(z + 1e-3f)) % 360;
    switch (degrees) {
        case 0:
            return Direction::Right;
        case 90:
            return Direction::Up;
        case 180:
            return Direction::Left;
        case 270:
            return Direction::Down;
        default:
            return Direction::None;
    }
}

}  // namespace

PanelProcedure MakeFlower::panels() {
    PanelHooks hooks;
    // The lock covers closing as well as opening. A settings panel opened at cd <= 0 can still be
    // closed, since cd does not count while it is open and swipes are not judged.
    hooks.mayOpenSet = hooks.mayCloseSet = [this] { return cd <= 0; };
    return PanelProcedure(*this, std::move(hooks));
}

bool MakeFlower::panelOpen() const {
    return (Set && Set->activeSelf()) || (Achievement && Achievement->activeSelf());
}

void MakeFlower::start() {
    platform::World& w = world();
    // The clock also runs during the opening lock, so its start value includes it: 17.5 - 7 leaves
    // 10.5 s of play. With four or more flowers the lesson and countdown are skipped, and 10.5 -
    // 0.5 leaves 10.
    cd = 7;
    panels().setUp();
    for (int i = 0; i < kNotes; ++i) {
        MakeNote();
    }
    time = 17.5f;
    const std::int32_t flowers = w.store().getInt(keys::kFlower);
    if (flowers >= 4) {
        if (Teach) {
            Teach->setActive(false);
        }
        cd = 0.5f;
        time = 10.5f;
    } else {
        StartSe();
    }
    if (!Flower) {
        w.log().error("MakeFlower: scene \"" + w.activeSceneName() + "\" has no Flower bouquet");
        return;
    }
    // Child 0 is left as it is; child k stays only when at least k flowers are stored. With 3
    // flowers, children 1 to 3 stay and the later ones are hidden.
    for (std::size_t k = 1; k < Flower->childCount(); ++k) {
        if (flowers < static_cast<std::int32_t>(k)) {
            Flower->child(k)->setActive(false);
        }
    }
}

void MakeFlower::MakeNote() {
    platform::World& w = world();
    if (!NoteP) {
        w.log().error("MakeFlower.MakeNote: scene \"" + w.activeSceneName() +
                      "\" has no NoteP row");
        return;
    }
    platform::SceneObject* note = w.instantiate("Prefabs/Note", NoteP.get());
    if (!note) {
        return;  // the world has logged why
    }
    // The count already includes the new note, hence the spacing taken off again: the first note
    // lands at 0, the second at 3, the twentieth at 57.
    const auto n = static_cast<float>(NoteP->childCount());
    note->setLocalPosition({kNoteSpacing * n - kNoteSpacing, 0, 0});
    // r is a number of quarter turns, matching the angles directionOf knows: r = 3 gives 270, a
    // Down note.
    const int r = w.random().range(0, 4);
    platform::tweenLocalRotation(*note, {0, 0, 90.0f * static_cast<float>(r)}, 0);
}

void MakeFlower::StartSe() {
    // The counter moves on with each call, so the delayed calls of StartSe walk through the steps
    // until one schedules nothing more.
    countdownStep(*this, startse++, 4.3f);
}

void MakeFlower::update() {
    platform::World& w = world();
    const platform::InputState& input = w.input();
    const float dt = w.time().deltaTime;
    const bool open = panelOpen();
    if (cd > 0 && !open) {
        cd -= dt;
    }
    if (time > 0 && !open) {
        if (cd < kClockStops) {
            time -= dt;
        }
    } else if (!open) {
        fail();
    }
    if (TimeLine) {
        // The bar is full at 10 s and above, so the extra half second at the start does not show;
        // the clamp also covers a clock that Wrong has pushed below zero.
        TimeLine->object().setLocalScale({std::clamp(time / 10, 0.0f, 1.0f), 1, 0});
    }
    if (input.keyWentDown(platform::Key::P)) {
        w.log().info("測試用重置Flower");
        w.store().setInt(keys::kFlower, 0);
    }
    if (input.pointerWentDown()) {
        MouseStart = input.pointerPosition();
    }
    if (input.pointerWentUp() && !open) {
        if (NoteP && NoteP->childCount() >= 1 && cd <= 0) {
            judgeSwipe();
        }
    }
    // Stored after the release has been judged, so judgeSwipe measures up to the pointer position
    // of the previous update.
    MouseNow = input.pointerPosition();
    panels().upkeep();
}

// The longer axis decides: a move of (40, -15) counts as Right. Equal lengths, including a tap
// without movement, are neither right nor wrong. The caller must have checked that the row has a
// first note.
void MakeFlower::judgeSwipe() {
    const platform::Vec2 d = MouseNow - MouseStart;
    const Direction note = directionOf(*NoteP->child(0));
    const float ax = std::abs(d.x);
    const float ay = std::abs(d.y);
    if (ax > ay) {
        if (d.x > 0) {
            note == Direction::Right ? Right() : Wrong();
        } else {
            note == Direction::Left ? Right() : Wrong();
        }
    } else if (ax < ay) {
        if (d.y > 0) {
            note == Direction::Up ? Right() : Wrong();
        } else {
            note == Direction::Down ? Right() : Wrong();
        }
    }
}

void MakeFlower::Right() {
    platform::World& w = world();
    time = std::min(time + 0.5f, kTimeCap);
    // As long as the slide below. A swipe judged in mid-slide would take its target from a
    // half-moved row and leave the notes off their places.
    cd = 0.2f;
    w.destroy(*NoteP->child(0));
    platform::tweenLocalPosition(*NoteP, platform::VectorAxis::X,
                                 NoteP->localPosition().x - kNoteSpacing, 0.2f);
    if (Good) {
        Good->setActive(true);
    }
    playEffect(w, "Music/Se/Make_SnowBall", 0.35f, 4);
    showFace("UI/Flower/boy_eye1", "UI/Flower/boy_mouth1");
    // Comparing with 1 rather than 0 counts on the note destroyed above still being a child of the
    // row at this point.
    if (NoteP->childCount() > 1) {
        return;
    }
    if (w.store().getInt(keys::kFlower) <= 8) {
        w.loadScene("GetFlower");
        return;
    }
    // Far enough above kClockStops that the clock stays still until BackMap: after 5 s cd is still
    // about 94.
    cd = kEnded;
    silenceMusic(w);
    playEffect(w, "Music/Se/GE", 0.6f, 1);
    showEnd(0);
    // Only ever raised, so winning again later in the story does not set it back.
    if (w.store().getInt(keys::kStoryWay) <= 3) {
        w.store().setInt(keys::kStoryWay, 4);
    }
    invoke("BackMap", 5);
}

// Sets no lock and keeps the note, so the same note can be tried again at once. If the clock falls
// to zero or below, the next update without an open panel calls fail.
void MakeFlower::Wrong() {
    time -= 3;
    if (Bad) {
        Bad->setActive(true);
    }
    playEffect(world(), "Music/Se/Cant", 0.5f, 1.2f);
    showFace("UI/Flower/boy_eye2", "UI/Flower/boy_mouth2");
}

void MakeFlower::fail() {
    platform::World& w = world();
    cd = kEnded;
    silenceMusic(w);
    playEffect(w, "Music/Se/BE", 0.07f, 1);
    showEnd(1);
    invoke("BackMap", 9);
}

void MakeFlower::BackMap() {
    world().loadScene("Street2");
}

void MakeFlower::showFace(const char* eyes, const char* mouth) {
    platform::World& w = world();
    // The face is found by position: first child of the bouquet's parent, with the eyes as its
    // child 0 and the mouth as its child 1. Reordering these in the scene breaks the lookup.
    platform::SceneObject* bouquetArea = Flower ? Flower->parent() : nullptr;
    platform::SceneObject* face = bouquetArea ? bouquetArea->child(0) : nullptr;
    if (!face) {
        w.log().error("MakeFlower: the bouquet's parent has no face in scene \"" +
                      w.activeSceneName() + "\"");
        return;
    }
    showSprite(w, face->child(0), eyes, "MakeFlower: the face's eyes");
    showSprite(w, face->child(1), mouth, "MakeFlower: the face's mouth");
}

void MakeFlower::showEnd(std::size_t banner) {
    platform::SceneObject* shown = End ? End->child(banner) : nullptr;
    if (!shown) {
        world().log().error("MakeFlower: no end banner " + std::to_string(banner) + " in scene \"" +
                            world().activeSceneName() + "\"");
        return;
    }
    shown->setActive(true);
}

}  // namespace zhuxi
