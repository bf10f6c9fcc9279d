#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zhuxi {

class Player;

/// A trigger zone that stops the camera following the player away from one side of the map
/// while the player is inside it. Its object's name gives the side: "Left", "Right", "Up" or
/// "Down"; any other name does nothing.
class CameraCanMove : public platform::Component {
public:
    void start() override;
    void onTriggerStay(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

private:
    /// Writes the zone's push flag (plain booleans: the last write wins).
    void setFlag(const platform::Collider& other, bool allowed);

    platform::Ref<zhuxi::Player> Player;
};

}  // namespace zhuxi
