#pragma once

#include <cstdint>

#include "dialogue/npc.h"
#include "dialogue/player.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"

namespace platform {
class Animator;
class Collider;
}  // namespace platform

namespace zhuxi {

class Map;

/// The boy as scenes name him ("Player"): the conversations of `Player`, and the walking on the
/// virtual stick, the frame step that advances conversations, the test keys, the depth rule and
/// the scene exits (player_controller.cpp, player_move.cpp).
class PlayerController : public Player {
public:
    void start() override;
    void update() override;
    void onTriggerEnter(platform::Collider& other) override;

    static void describe(platform::ComponentTypeBuilder<PlayerController>& type) {
        describeDialogue(type);
        type.operation("waitonesecond", &PlayerController::waitonesecond);
    }

private:
    void PlayerMove(std::int32_t Move);
    void keepInView(const platform::SceneObject* camera);
    void waitonesecond();

    // Not named by the story: the test keys, the depth rule and their bad-data exits, and the
    // question asked before the tap gesture's full reset.
    void testKeys();
    void depthRule();
    void finishWalkPose(platform::Animator* animator, float dt);
    void askFullReset();
    bool confirmingReset();
    void showContinueMarks(bool takesInput);

    platform::Ref<zhuxi::Map> Map;
    bool reportedNoMap_ = false;
    platform::Ref<platform::SceneObject> resetConfirm_;
    bool askedReset_ = false;
    bool freeBeforeAsking_ = false;
};

}  // namespace zhuxi
