// One frame of walking in a direction of the stick, with the camera pushed along where allowed.

#include "exploration/map.h"
#include "exploration/player_controller.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/animator.h"

namespace zhuxi {
namespace {

struct Step {
    platform::Vec2 player;  // in units of k
    float cameraVertical;   // pushed only where allowed
    float cameraHorizontal;
    std::int32_t facing;
};

// Indexed by the direction code; the diagonals are 4 × (±0.73, ±0.3), and the camera trails the
// player vertically on them (a quarter of its vertical step).
constexpr Step kSteps[9] = {
    {{0, 0}, 0, 0, 0},
    {{0, 1}, 1, 0, 1},
    {{2.92f, 1.2f}, 0.3f, 2.92f, 2},
    {{7, 0}, 0, 7, 2},
    {{2.92f, -1.2f}, -0.3f, 2.92f, 2},
    {{0, -1}, -1, 0, 3},
    {{-2.92f, -1.2f}, -0.3f, -2.92f, 4},
    {{-7, 0}, 0, -7, 4},
    {{-2.92f, 1.2f}, 0.3f, -2.92f, 4},
};

}  // namespace

void PlayerController::PlayerMove(std::int32_t Move) {
    platform::World& w = world();
    auto* animator = object().getComponent<platform::Animator>();
    if (Move == 0) {
        if (animator) {
            animator->setBool("Stop", true);
        }
        Idle_time += w.time().deltaTime;
        return;
    }
    if (animator) {
        animator->setBool("Stop", false);
    }
    Idle_time = 0;
    if (Move < 1 || Move > 8) {
        return;
    }
    const Step& step = kSteps[Move];
    const float k = Speed * w.time().deltaTime * object().localScale().x;
    object().translate({step.player.x * k, step.player.y * k, 0});

    platform::SceneObject* camera = w.find("Main Camera");
    if (camera && Map) {
        const platform::Vec4 bounds = Map->MapWorld;  // left, right, top, bottom
        // Each test reads the camera where the previous push left it; pushes are not clamped.
        if (step.cameraVertical > 0 && CameraMove[1] && camera->position().y < bounds.z) {
            camera->translate({0, step.cameraVertical * k, 0});
        } else if (step.cameraVertical < 0 && CameraMove[2] && camera->position().y > bounds.w) {
            camera->translate({0, step.cameraVertical * k, 0});
        }
        if (step.cameraHorizontal < 0 && CameraMove[3] && camera->position().x > bounds.x) {
            camera->translate({step.cameraHorizontal * k, 0, 0});
        } else if (step.cameraHorizontal > 0 && CameraMove[4] && camera->position().x < bounds.y) {
            camera->translate({step.cameraHorizontal * k, 0, 0});
        }
    } else if (!reportedNoMap_) {
        reportedNoMap_ = true;
        w.log().error("Player: scene \"" + scene +
                      "\" has no Map on \"Main Camera\" or no camera; the camera stays");
    }
    if (animator) {
        animator->setInteger("Move", step.facing);
    }
}

}  // namespace zhuxi
