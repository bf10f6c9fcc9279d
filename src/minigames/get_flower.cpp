/*
 * Pairs each flower with a mark when the scene starts, then lets the player take flowers one at a
 * time. A tap enters TakeFlower, which shows the mark, animates the flower away, raises the stored
 * count and schedules the next step. The take flag locks out further taps until TakeOK clears it.
 * The third flower of the visit schedules ChangeScene instead, so the lock then stays on until the
 * scene changes.
 */
#include "minigames/get_flower.h"

#include <charconv>
#include <string>

#include "audio/sound_effects.h"
#include "frontend/panels.h"
#include "platform/core/world.h"
#include "platform/input/input_state.h"
#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "platform/tween/object_tweens.h"
#include "platform/ui/graphic.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

// A mark and the flower standing on it are this many children apart.
constexpr std::size_t kPairDistance = 3;

}  // namespace

void GetFlower::start() {
    panels().setUp();
    if (!Flower) {
        world().log().error("GetFlower: scene \"" + world().activeSceneName() +
                            "\" has no Flower container; nothing can be picked");
        return;
    }
    // With six children this gives three pairs: mark 0 with child 3, 1 with 4, 2 with 5. The
    // distance is fixed, so a container of another size can leave a mark without a flower.
    const std::size_t pairs = Flower->childCount() / 2;
    for (std::size_t i = 0; i < pairs; ++i) {
        platform::SceneObject* mark = Flower->child(i);
        platform::SceneObject* flower = Flower->child(i + kPairDistance);
        if (!flower) {
            world().log().error("GetFlower: mark " + mark->path() + " has no flower " +
                                std::to_string(kPairDistance) + " children further on");
            continue;
        }
        if (mark->rect() && flower->rect()) {
            flower->rect()->anchoredPosition = mark->rect()->anchoredPosition;
        }
        if (auto* image = flower->getComponent<platform::UiImage>()) {
            image->alphaHitTestMinimumThreshold = 0.5f;
        }
    }
}

void GetFlower::TakeFlower(platform::SceneObject* who) {
    platform::World& w = world();
    if (take) {
        return;
    }
    if (!who || !Flower) {
        w.log().error("GetFlower.TakeFlower: no flower or no Flower container");
        return;
    }
    // The whole name must be a non-negative number: "2" picks mark 2, while "2a" stops the parse
    // early and finds no mark. The index counts children of Flower, which works after earlier
    // picks because the flowers that leave the container stand behind the marks.
    const std::string& name = who->name();
    int index = -1;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    platform::SceneObject* mark =
        ec == std::errc() && end == name.data() + name.size() && index >= 0
            ? Flower->child(static_cast<std::size_t>(index))
            : nullptr;
    if (mark) {
        mark->setActive(true);
    } else {
        // Still picked: the count matters more than the mark.
        w.log().error("GetFlower.TakeFlower: flower \"" + who->path() +
                      "\" does not name a mark of " + Flower->path());
    }
    playEffect(w, "Music/Se/FindSnow", 0.4f, 0.8f);
    if (platform::SceneObject* area = Flower->parent()) {
        who->setParent(area, true);
    }
    // Set only after the early returns, so a rejected tap does not lock the scene.
    take = true;

    platform::TimelineHandle timeline = platform::makeTimeline(*who);
    // Move, growth and outline colour share the first second; the drop to y -950 starts at 1 s and
    // ends at 2 s. The calls scheduled below come at 1.8 s, shortly before the drop is over.
    timeline.insert(
        0, platform::tweenLocalPosition(*who, {0, 0, 0}, 1).setEase(platform::Ease::InOutBack));
    timeline.insert(
        0, platform::tweenLocalScale(*who, {2, 2, 0}, 1).setEase(platform::Ease::InOutBack));
    if (auto* outline = who->getComponent<platform::Outline>()) {
        // The setter and getter hold a Ref and test it on each call, because the tween runs on
        // after this method has returned and its local pointer is gone.
        const platform::Ref<platform::Outline> ref(outline);
        timeline.insert(0, platform::tweenColor(
                               *who, [ref] { return ref ? ref->effectColor : platform::Color{}; },
                               [ref](platform::Color c) {
                                   if (ref) {
                                       ref->effectColor = c;
                                   }
                               },
                               {0, 0, 0, 1}, 1)
                               .setEase(platform::Ease::InOutBack));
    } else {
        w.log().error("GetFlower.TakeFlower: flower \"" + who->path() + "\" has no Outline");
    }
    timeline.insert(
        1, platform::tweenLocalPosition(*who, {0, -950, 0}, 1).setEase(platform::Ease::InOutBack));

    w.store().setInt(keys::kFlower, w.store().getInt(keys::kFlower) + 1);
    // whichf counts the picks that end this visit, while the stored total carries on across visits
    // and is read by MakeFlower. Two visits of three picks each add 6 to the total.
    ++whichf;
    if (whichf >= 3) {
        invoke("ChangeScene", 1.8f);
    } else {
        invoke("TakeOK", 1.8f);
    }
}

void GetFlower::TakeOK() {
    take = false;
}

void GetFlower::ChangeScene() {
    world().loadScene("MakeFlower");
}

void GetFlower::update() {
    platform::World& w = world();
    if (w.input().keyWentDown(platform::Key::P)) {
        w.log().info("測試用重置Flower");
        // Clears the stored total only; whichf keeps its value, so the visit still ends at the
        // same pick.
        w.store().setInt(keys::kFlower, 0);
    }
    panels().upkeep();
}

}  // namespace zhuxi
