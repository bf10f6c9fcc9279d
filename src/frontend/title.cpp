/*
 * Seeds the volumes on a first run, sets up the shared panels and activates the settings button
 * after eleven seconds. That button is also the gate for starting: Play does nothing until it is
 * active, then fades the "Dark" image in and queues ChangeScene, which loads the stored map or
 * "Story1". The per-frame step reads the keys before it runs the panels' upkeep.
 */
#include "frontend/title.h"

#include <string>

#include "frontend/window_cycle.h"
#include "platform/core/world.h"
#include "platform/input/input_state.h"
#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "platform/tween/object_tweens.h"
#include "platform/ui/display.h"
#include "platform/ui/graphic.h"
#include "story/progress_keys.h"
#include "story/setting.h"

namespace zhuxi {
void Title::start() {
    platform::ProgressStore& store = world().store();
    // This comes before setUp, which fills the sliders from the store and so has to find these
    // volumes there.
    if (store.getInt(keys::kFirst) == 0) {
        const platform::ProgressStore::Transaction firstRun(store);
        store.setInt(keys::kFirst, 1);
        store.setFloat(keys::kBgmVolume, keys::kFirstBgmVolume);
        store.setFloat(keys::kSeVolume, keys::kFirstSeVolume);
    }
    panels().setUp();
    invoke("wait_11Second", 11);
}

void Title::wait_11Second() {
    if (SetButton) {
        SetButton->setActive(true);
    }
}

void Title::Play() {
    platform::World& w = world();
    if (!SetButton || !SetButton->activeInHierarchy()) {
        return;
    }
    platform::SceneObject* dark = w.find("Dark");
    platform::UiImage* image = dark ? dark->getComponent<platform::UiImage>() : nullptr;
    if (!image) {
        w.log().error("Title: scene \"" + w.activeSceneName() +
                      "\" has no \"Dark\" image to fade out with; the game does not start");
        return;
    }
    // Once the fade has moved alpha off 0, a further tap neither restarts it nor queues another
    // ChangeScene. The image therefore has to begin at exactly 0.
    if (image->color.a != 0) {
        return;
    }
    platform::tweenAlphaOf(*image, 1, 1);
    invoke("ChangeScene", 1);
}

void Title::ChangeScene() {
    platform::World& w = world();
    std::string map = w.store().getString(keys::kMap);
    // A stored name of no scene (or of the title itself) would keep the player here for good.
    if (!map.empty() && (!w.hasScene(map) || map == w.activeSceneName())) {
        w.log().error("stored \"Map\" names no scene to resume (" + platform::quotedForLog(map) +
                      "); starting from \"Story1\"");
        map.clear();
    }
    w.loadScene(map.empty() ? "Story1" : map);
}

void Title::update() {
    platform::World& w = world();
    const platform::InputState& input = w.input();
    if (input.keyWentDown(platform::Key::Escape)) {
        w.quit();
    }
    if (input.keyWentDown(platform::Key::P)) {
        Setting::ReSet(w);
    }
    if (input.keyWentDown(platform::Key::LeftAlt) || input.keyWentDown(platform::Key::AltGr)) {
        cycleWindowSize(w, Scr, "Title");
    }
    panels().upkeep();
}

}  // namespace zhuxi
