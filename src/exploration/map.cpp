/*
 * Places the player and camera according to the scene they came from, and ties the settings panel
 * to the player's freedom to move. onCreate does the placing, and start then repeats the facing,
 * sets up the panels and stores the scene name as the current map. The facing passes between them
 * in facing_ and placedFacing_. Panel work goes through a PanelProcedure built afresh for each
 * use, whose hooks call back into this object.
 */
#include "exploration/map.h"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "animation/in_out.h"
#include "dialogue/player.h"
#include "frontend/panels.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/animator.h"
#include "platform/store/progress_store.h"
#include "platform/tween/object_tweens.h"
#include "platform/ui/graphic.h"
#include "story/progress_keys.h"
#include "story/setting.h"

namespace zhuxi {
namespace {

// `entry` indexes both MapStartPos and CameraStartPos, so the two lists must stay in step with the
// table.
struct StartRow {
    std::string_view scene;
    std::string_view previous;  // empty: any previous scene
    std::int32_t entry;
};

// Every matching row applies, in this order (so "School" from "Street2" ends on entry 1).
constexpr std::array<StartRow, 25> kStartTable = {{
    {"Mpark1", "Mpark2", 0},   {"Mpark2", "Mpark1", 0},   {"Mpark2", "Mpark3", 1},
    {"Mpark3", "Mpark2", 0},   {"Mpark3", "Mpark6", 2},   {"Mpark3", "Mpark5", 1},
    {"Mpark4", "Mpark6", 0},   {"Mpark4", "School", 1},   {"Mpark5", "Mpark3", 0},
    {"Mpark6", "Mpark3", 0},   {"Mpark6", "Mpark4", 1},   {"School", "", 0},
    {"School", "Mpark4", 0},   {"School", "Street2", 1},  {"Street2", "School", 0},
    {"Street2", "Street3", 1}, {"Street3", "Street2", 0}, {"Street3", "Night1", 1},
    {"Street3", "Street4", 2}, {"Night1", "Street3", 0},  {"Night1", "Night2", 1},
    {"Night2", "Night1", 0},   {"Night2", "Night3", 1},   {"Night2", "Night4", 2},
    {"Night3", "Night2", 0},
}};

}  // namespace

void Map::onCreate() {
    scene = world().activeSceneName();
    MapStart();
}

void Map::MapStart() {
    platform::World& w = world();
    platform::SceneObject* dark = w.find("Canvas/Dark");
    if (auto* inOut = dark ? dark->getComponent<InOut>() : nullptr) {
        inOut->delay_time = 0.5f;
    } else {
        w.log().error("Map: scene \"" + scene + "\" has no Canvas/Dark with an InOut");
    }
    if (auto* image = dark ? dark->getComponent<platform::UiImage>() : nullptr) {
        image->raycastTarget = true;
    }
    // When no row matches, the player is not moved and placedFacing_ is not set by this pass.
    for (const StartRow& row : kStartTable) {
        if (row.scene == scene && (row.previous.empty() || row.previous == Setting::before_scene)) {
            MapDoStart(row.entry);
        }
    }
    // Must follow the rows above, because MapDoStart puts the camera at z 0. It runs even when no
    // row matched.
    if (platform::SceneObject* camera = w.find("Main Camera")) {
        platform::tweenLocalPosition(*camera, platform::VectorAxis::Z, -10, 0);
    }
}

void Map::MapDoStart(std::int32_t who) {
    platform::World& w = world();
    // A negative entry turns into a very large index here and is refused by the bounds check.
    const auto index = static_cast<std::size_t>(who);
    if (!Player || index >= MapStartPos.size() || index >= CameraStartPos.size()) {
        w.log().error("Map: scene \"" + scene + "\" needs the Player and start entry " +
                      std::to_string(who) + " in MapStartPos and CameraStartPos");
        return;
    }
    const platform::Vec3 start = MapStartPos[index];
    // The z of a start position carries the facing number, cut towards zero: 2.9 would give 2.
    facing_ = static_cast<std::int32_t>(std::trunc(start.z));
    placedFacing_ = true;
    if (auto* animator = Player->getComponent<platform::Animator>()) {
        if (animator->runtimeController()) {
            animator->setInteger("Move", facing_);
        }
    }
    Player->setPosition(start);
    if (platform::SceneObject* camera = w.find("Main Camera")) {
        camera->setPosition({CameraStartPos[index].x, CameraStartPos[index].y, 0});
    }
}

void Map::start() {
    platform::World& w = world();
    // Skipped when no start entry was applied, so the animator keeps its own "Move" value.
    if (placedFacing_ && Player) {
        if (auto* animator = Player->getComponent<platform::Animator>()) {
            animator->setInteger("Move", facing_);
        }
    }
    panels().setUp();
    w.store().setString(keys::kMap, w.activeSceneName());
    // In this scene the map object is set to x 0.95 at once, and waitschool sets it to -0.95 a
    // tenth of a second later.
    if (scene == "School") {
        platform::tweenPosition(object(), platform::VectorAxis::X, 0.95f, 0);
        invoke("waitschool", 0.1f);
    }
}

void Map::waitschool() {
    platform::tweenPosition(object(), platform::VectorAxis::X, -0.95f, 0);
}

void Map::update() {
    panels().upkeep();
}

zhuxi::Player* Map::player() {
    zhuxi::Player* p = Player ? Player->getComponent<zhuxi::Player>() : nullptr;
    if (!p) {
        world().log().error("Map: scene \"" + world().activeSceneName() +
                            "\" has no Player set; the settings panel stays shut");
    }
    return p;
}

// Builds the procedure with this map's hooks. Content is handed over by address, so what is kept
// there outlives the temporary procedure. The two opening hooks use player() without a null test,
// and so rely on mayOpenSet having returned true first.
PanelProcedure Map::panels() {
    PanelHooks hooks;
    hooks.keptContent = &Content;
    hooks.markOnOpen = true;
    hooks.mayOpenSet = [this] {
        const zhuxi::Player* p = player();
        return p && p->free;
    };
    // While this is false JustTalk also refuses, so no conversation can start behind the open
    // panel.
    hooks.beforeOpenSet = [this] { player()->free = false; };
    hooks.afterOpenSetSound = [this] {
        if (platform::SceneObject* stick = player()->MoveCtrl.get()) {
            stick->setActive(false);
        }
    };
    hooks.afterClose = [this] { releasePlayer(); };
    return PanelProcedure(*this, std::move(hooks));
}

// Undoes what the opening hooks did: gives back `free` and shows the stick again with a bounce.
void Map::releasePlayer() {
    zhuxi::Player* p = player();
    if (!p) {
        return;
    }
    // Set before the stick is examined, so a missing stick base still leaves the player free.
    p->free = true;
    platform::SceneObject* root = p->MoveCtrl.get();
    platform::SceneObject* base = root ? root->child(0) : nullptr;
    if (!base) {
        world().log().error("Map: the virtual stick has no base to pop back in");
        return;
    }
    base->setLocalScale({0, 0, 0});
    platform::makeTimeline(*base)
        .insert(1, platform::tweenLocalScale(*base, {1, 1, 1}, 0.5f))
        .setEase(platform::Ease::OutBounce);
    platform::SceneObject* pointer = base->child(1);
    if (platform::SceneObject* knob = pointer ? pointer->child(0) : nullptr; knob && knob->rect()) {
        knob->rect()->anchoredPosition = {0, 0};
    }
    // Shown last, once the base is scaled to zero and the knob is centred.
    root->setActive(true);
}

}  // namespace zhuxi
