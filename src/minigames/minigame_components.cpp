/*
 * Holds what the mini-games share: ending the music, the spoken-for steps of a start countdown,
 * swapping a picture, and registering the component types. The helpers keep no state of their own;
 * the countdown's step number, for one, belongs to the calling game.
 */
#include "minigames/minigame_components.h"

#include <string>

#include "audio/sound_effects.h"
#include "minigames/bamboo.h"
#include "minigames/barrage.h"
#include "minigames/game_barrage.h"
#include "minigames/game_player.h"
#include "minigames/get_flower.h"
#include "minigames/make_flower.h"
#include "minigames/thunder.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/sprite.h"

namespace zhuxi {

void silenceMusic(platform::World& world) {
    platform::SceneObject* bgm = world.find("BGM(Clone)");
    platform::AudioSource* source = bgm ? bgm->getComponent<platform::AudioSource>() : nullptr;
    if (source) {
        source->setClip(platform::AudioClip("Music/Se/GE"));
    }
}

// With a first wait of 4.3 s the ticks sound at 4.3 s and 6.3 s, and the call at 8.3 s ends the
// chain. The game's StartSe must pass a step one higher each time; repeating step 1 or 2 would
// tick on without end.
void countdownStep(platform::Component& game, std::int32_t step, float firstWait) {
    switch (step) {
        case 0:
            game.invoke("StartSe", firstWait);
            break;
        case 1:
        case 2:
            playEffect(game.world(), "Music/Se/Next", 0.8f, 1);
            game.invoke("StartSe", 2);
            break;
        default:
            break;
    }
}

void showSprite(platform::World& world, platform::SceneObject* object, std::string_view sprite,
                std::string_view what) {
    platform::SpriteTarget* target = nullptr;
    if (object) {
        for (const auto& c : object->components()) {
            // The cast goes from the component to an interface it may also implement, and gives
            // null if it does not. The first match wins, so component order matters on an object
            // with several.
            if ((target = dynamic_cast<platform::SpriteTarget*>(c.get()))) {
                break;
            }
        }
    }
    if (!target) {
        world.log().error(std::string(what) + " shows no picture in scene \"" +
                          world.activeSceneName() + "\"; \"" + std::string(sprite) +
                          "\" is not shown");
        return;
    }
    target->showSprite({std::string(sprite)});
}

// The names are plain strings, so renaming a class does not change the name it is registered
// under.
void registerMinigameComponents(platform::ComponentRegistry& registry) {
    registry.add<GetFlower>("GetFlower");
    registry.add<MakeFlower>("MakeFlower");
    registry.add<Bamboo>("Bamboo");
    registry.add<GameBarrage>("GameBarrage");
    registry.add<GamePlayer>("GamePlayer");
    registry.add<Barrage>("Barrage");
    registry.add<Thunder>("Thunder");
}

}  // namespace zhuxi
