#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "frontend/panels.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"
#include "platform/math/vec4.h"

namespace platform {
class SceneObject;
}  // namespace platform

namespace zhuxi {

class Player;

/// The controller of a map scene, on "Main Camera": places the player and the camera at the
/// entrance that matches the scene left before, records the scene to resume from, and holds
/// the scene's depth-scaling rule and camera bounds. It also hosts the settings and
/// achievements panels through the front end's shared panel procedure (frontend/panels.h):
/// the list is marked when the achievements panel opens, the settings panel opens only while
/// the player is free (then the player is held and the stick hidden), and closing either panel
/// releases the player with the stick popping back on an out-bounce timeline.
class Map : public PanelHost {
public:
    void onCreate() override;
    void start() override;
    void update() override;

    // Fields, in declaration order after the panel host's. Public ones are scene data.
    platform::Ref<platform::SceneObject> Player;
    /// (reference height x, reference height y, scale at x, change of scale from x to y).
    platform::Vec4 MapSize;
    /// Camera bounds (left, right, top, bottom).
    platform::Vec4 MapWorld;
    std::vector<platform::Vec3> MapStartPos = std::vector<platform::Vec3>(5);
    std::vector<platform::Vec2> CameraStartPos = std::vector<platform::Vec2>(5);

    static void describe(platform::ComponentTypeBuilder<Map>& type) {
        describePanels(type);
        type.field("Player", &Map::Player)
            .field("MapSize", &Map::MapSize)
            .field("MapWorld", &Map::MapWorld)
            .field("MapStartPos", &Map::MapStartPos)
            .field("CameraStartPos", &Map::CameraStartPos)
            .operation("waitschool", &Map::waitschool)
            .operation("list", &Map::list)
            .operation("FB", &Map::FB);
    }

protected:
    PanelProcedure panels() override;

private:
    void MapStart();
    void MapDoStart(std::int32_t who);
    void waitschool();

    /// The player's dialogue half; none (logged) when `Player` is unset or has none.
    zhuxi::Player* player();
    /// Step by step: `free` = true, the stick base pops back in from nothing (scale tween at
    /// 1 s over 0.5 s, the timeline on out-bounce), the knob recentres and the stick root shows.
    void releasePlayer();

    std::string scene;
    platform::Ref<platform::SceneObject> Content;

    /// The player's own set-up, created after the camera in a scene, replaces its animator's
    /// controller and so its parameters: the start facing is written again at start.
    bool placedFacing_ = false;
    std::int32_t facing_ = 0;
};

}  // namespace zhuxi
