/*
 * Turns the player's stay in a named zone into one entry of the player's CameraMove flags. The
 * stay and exit events both go through setFlag, which clears the entry or sets it again.
 */
#include "exploration/camera_can_move.h"

#include "dialogue/player.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"

namespace zhuxi {
namespace {

/// The push flag a zone clears: a "Left" zone keeps the camera from following rightward, etc.
int flagOfZone(const std::string& name) {
    if (name == "Left") {
        return 4;
    }
    if (name == "Right") {
        return 3;
    }
    if (name == "Up") {
        return 2;
    }
    if (name == "Down") {
        return 1;
    }
    return 0;
}

}  // namespace

void CameraCanMove::start() {
    platform::SceneObject* player = world().find("Player");
    Player = player ? player->getComponent<zhuxi::Player>() : nullptr;
}

// Cleared on stay, not just on entry, so a zone still occupied takes the flag back after an
// overlapping zone's exit has set it.
void CameraCanMove::onTriggerStay(platform::Collider& other) {
    setFlag(other, false);
}

void CameraCanMove::onTriggerExit(platform::Collider& other) {
    setFlag(other, true);
}

void CameraCanMove::setFlag(const platform::Collider& other, bool allowed) {
    // 0 means the zone has no side, so entry 0 of CameraMove is never written here.
    const int flag = flagOfZone(object().name());
    if (other.object().name() != "Player" || flag == 0 || !Player) {
        return;
    }
    if (Player->CameraMove.size() > static_cast<std::size_t>(flag)) {
        Player->CameraMove[static_cast<std::size_t>(flag)] = allowed;
    }
}

}  // namespace zhuxi
