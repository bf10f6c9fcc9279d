// The player's set-up when its object is created and when its scene starts.

#include <string>

#include "dialogue/player.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/animator.h"
#include "platform/store/progress_store.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

// Both helpers pass null through, so the lookups in start can be chained over missing objects
// without a test at each step.
platform::UiText* textOf(platform::SceneObject* object) {
    return object ? object->getComponent<platform::UiText>() : nullptr;
}

platform::SceneObject* childOf(platform::SceneObject* object, std::size_t index) {
    return object ? object->child(index) : nullptr;
}

}  // namespace

// Records the scene name, then picks the animation set. In Boss the animator is left as the scene
// has it; a failed load likewise leaves the controller in place.
void Player::onCreate() {
    platform::World& w = world();
    scene = w.activeSceneName();
    if (scene == "Boss") {
        return;
    }
    auto* animator = object().getComponent<platform::Animator>();
    if (!animator) {
        return;
    }
    auto* controllers = w.service<platform::AnimatorControllers>();
    if (!controllers) {
        w.log().error("Player: no animation controllers to load the player's set from");
        return;
    }
    // Step 3 still uses Player/Player; from step 4 on the flower set is loaded.
    const bool flowers = w.store().getInt(keys::kStoryWay) >= 4;
    if (auto loaded = controllers->load(flowers ? "Player/Flower/PlayerF" : "Player/Player")) {
        animator->setController(platform::AnimatorOverrideController{std::move(loaded), {}});
    }
}

// Binds the interface by fixed positions, children 2 to 5 and 7 of Talk and child 1 of Instruct,
// so reordering them in a scene breaks the binding. It ends with free false, which makes
// NPC::waitTalk and JustInstruct refuse.
void Player::start() {
    platform::World& w = world();
    platform::SceneObject* canvas = w.find("Canvas");
    MoveCtrl = childOf(canvas, 0);
    MoveCtrl_point = childOf(childOf(MoveCtrl.get(), 0), 1);
    Talk = canvas ? canvas->find("Talk") : nullptr;
    if (Talk) {
        Talk->setActive(false);
    }
    Instruct = canvas ? canvas->find("Instruct") : nullptr;
    if (Instruct) {
        Instruct->setActive(false);
    }
    InstructSay = textOf(childOf(Instruct.get(), 1));
    // Optional: boxes without a mark simply show none.
    talkMark_ = Talk ? Talk->find("Continue") : nullptr;
    instructMark_ = Instruct ? Instruct->find("Continue") : nullptr;
    TalkSay = textOf(childOf(Talk.get(), 4));
    PTalkSay = textOf(childOf(Talk.get(), 7));
    LActor = childOf(Talk.get(), 2);
    RActor = childOf(Talk.get(), 5);
    if (platform::SceneObject* options = childOf(Talk.get(), 3)) {
        // Captured as a Ref rather than this, so a click after the player is gone does nothing.
        // Child 0 calls Choose(1), child 4 Choose(5).
        const platform::Ref<Player> self(this);
        for (std::int32_t c = 1; c <= 5; ++c) {
            platform::SceneObject* button = options->child(static_cast<std::size_t>(c - 1));
            if (auto* b = button ? button->getComponent<platform::Button>() : nullptr) {
                b->onClick.addListener([self, c] {
                    if (self) {
                        self->Choose(c);
                    }
                });
            }
        }
    }
    // Only reported: start carries on with whatever was found.
    if (!MoveCtrl_point || !Talk || !Instruct || !TalkSay || !PTalkSay || !LActor || !RActor ||
        !InstructSay) {
        w.log().error("Player: scene \"" + scene +
                      "\" lacks part of the stick (Canvas child 0, its child 0 with a pointer "
                      "child 1) or of the boxes Canvas/Talk and Canvas/Instruct");
    }
    // Scene data can give the list another length; the resize makes indexes 1 to 4 valid, and an
    // existing entry 0 keeps its value.
    CameraMove.resize(5, false);
    for (std::size_t e = 1; e <= 4; ++e) {
        CameraMove[e] = true;
    }
    free = false;
    if (scene != "Boss") {
        if (auto* animator = object().getComponent<platform::Animator>()) {
            animator->setBool("Stop", true);
        }
    }
    invoke("waitonesecond", 1);
}

}  // namespace zhuxi
