#pragma once

#include <string_view>

namespace platform {
class ComponentRegistry;
class SceneObject;
class World;
}  // namespace platform

namespace zhuxi {

/// GetFlower, MakeFlower, Bamboo and the boss battle (GameBarrage, GamePlayer, Barrage, Thunder)
/// with their scene-data fields and operations.
void registerMinigameComponents(platform::ComponentRegistry& registry);

/// Stops the music the way the mini-games end: the music player's clip becomes "Music/Se/GE"
/// and is not started. Nothing without a music player.
void silenceMusic(platform::World& world);

/// Shows the picture at resource path `sprite` on the first sprite-showing component of
/// `object`; a missing object or component is logged against `what`.
void showSprite(platform::World& world, platform::SceneObject* object, std::string_view sprite,
                std::string_view what);

}  // namespace zhuxi
