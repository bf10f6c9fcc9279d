// One frame of walking in a direction of the stick, with the camera pushed along where allowed.

#include <algorithm>

#include "exploration/map.h"
#include "exploration/player_controller.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"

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

// Margins of the boy's pivot from the edges of what the camera can show: half his width at the
// sides, about his height above and his feet below, in world units.
constexpr float kViewMarginX = 0.4f;
constexpr float kViewMarginY = 1.0f;

/// The camera's picture is 16:9 (the letterbox).
constexpr float kViewAspect = 16.0f / 9.0f;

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
    keepInView(camera);
    if (animator) {
        animator->setInteger("Move", step.facing);
    }
}

// The scenes have no walls: without this the boy walks off the picture wherever the camera has
// reached a bound of the map (on a fresh store he starts by the left bound of Mpark1 and is gone
// after half a second's walk to the left). The exits lie at the edges, within reach.
void PlayerController::keepInView(const platform::SceneObject* camera) {
    const auto* view = camera ? camera->getComponent<platform::Camera>() : nullptr;
    if (!view || !Map) {
        return;
    }
    const platform::Vec4 bounds = Map->MapWorld;  // left, right, top, bottom
    const float halfHeight = view->orthographicSize;
    const float halfWidth = halfHeight * kViewAspect;
    const float left = bounds.x - halfWidth + kViewMarginX;
    const float right = bounds.y + halfWidth - kViewMarginX;
    const float top = bounds.z + halfHeight - kViewMarginY;
    const float bottom = bounds.w - halfHeight + kViewMarginY;
    const platform::Vec3 p = object().localPosition();
    const platform::Vec3 kept{std::clamp(p.x, left, std::max(left, right)),
                              std::clamp(p.y, bottom, std::max(bottom, top)), p.z};
    if (kept.x != p.x || kept.y != p.y) {
        object().setLocalPosition(kept);
    }
}

}  // namespace zhuxi
