/*
 * Searches the world afresh on each call and keeps no pointer, so callers must test the result: a
 * missing object and one without a Player both give null and one error.
 */
#include "dialogue/find_player.h"

#include <string>

#include "dialogue/player.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace zhuxi {

Player* findPlayer(platform::World& world, std::string_view asker) {
    platform::SceneObject* object = world.find("Player");
    Player* player = object ? object->getComponent<Player>() : nullptr;
    if (!player) {
        world.log().error(std::string(asker) + " in scene \"" + world.activeSceneName() +
                          "\" finds no Player on an object \"Player\"");
    }
    return player;
}

}  // namespace zhuxi
