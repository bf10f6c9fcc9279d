#pragma once

#include <cstdint>
#include <string_view>

namespace platform {
class Component;
class ComponentRegistry;
class SceneObject;
class World;
}  // namespace platform

namespace zhuxi {

/// GetFlower, MakeFlower, Bamboo and the boss battle (GameBarrage, GamePlayer, Barrage, Thunder);
/// each keeps its table of fields and operations beside its fields.
void registerMinigameComponents(platform::ComponentRegistry& registry);

/// Stops the music the way the mini-games end: the music player's clip becomes "Music/Se/GE"
/// and is not started. Nothing without a music player.
void silenceMusic(platform::World& world);

/// Shows the picture at resource path `sprite` on the first sprite-showing component of
/// `object`; a missing object or component is logged against `what`.
void showSprite(platform::World& world, platform::SceneObject* object, std::string_view sprite,
                std::string_view what);

/// One step of the start countdown the two timing games play before judging input: step 0
/// waits `firstWait` seconds, steps 1 and 2 sound the "Next" tick and wait 2 s, later steps do
/// nothing. Each wait ends in a delayed call of the game's own "StartSe".
void countdownStep(platform::Component& game, std::int32_t step, float firstWait);

}  // namespace zhuxi
