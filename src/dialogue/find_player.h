#pragma once

#include <string_view>

namespace platform {
class World;
}

namespace zhuxi {

class Player;

/// The `Player` of the object named "Player"; none (logged against `asker`) when missing.
Player* findPlayer(platform::World& world, std::string_view asker);

}  // namespace zhuxi
