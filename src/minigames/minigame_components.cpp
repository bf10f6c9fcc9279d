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
#include "platform/render/camera_effects.h"
#include "platform/render/sprite.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"

namespace zhuxi {

void silenceMusic(platform::World& world) {
    platform::SceneObject* bgm = world.find("BGM(Clone)");
    platform::AudioSource* source = bgm ? bgm->getComponent<platform::AudioSource>() : nullptr;
    if (source) {
        source->setClip(platform::AudioClip("Music/Se/GE"));
    }
}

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

void registerMinigameComponents(platform::ComponentRegistry& registry) {
    registry.add<GetFlower>("GetFlower")
        .field("Set", &GetFlower::Set)
        .field("Achievement", &GetFlower::Achievement)
        .field("SetButton", &GetFlower::SetButton)
        .field("BGMSlider", &GetFlower::BGMSlider)
        .field("SeSlider", &GetFlower::SeSlider)
        .field("Flower", &GetFlower::Flower)
        .field("whichf", &GetFlower::whichf)
        .operation("TakeFlower", &GetFlower::TakeFlower)
        .operation("TakeOK", &GetFlower::TakeOK)
        .operation("ChangeScene", &GetFlower::ChangeScene)
        .operation("UseSet", &GetFlower::UseSet)
        .operation("UseAchievement", &GetFlower::UseAchievement);
    registry.add<MakeFlower>("MakeFlower")
        .field("Set", &MakeFlower::Set)
        .field("Achievement", &MakeFlower::Achievement)
        .field("SetButton", &MakeFlower::SetButton)
        .field("BGMSlider", &MakeFlower::BGMSlider)
        .field("SeSlider", &MakeFlower::SeSlider)
        .field("NoteP", &MakeFlower::NoteP)
        .field("Bad", &MakeFlower::Bad)
        .field("Good", &MakeFlower::Good)
        .field("TimeLine", &MakeFlower::TimeLine)
        .field("time", &MakeFlower::time)
        .field("Flower", &MakeFlower::Flower)
        .field("End", &MakeFlower::End)
        .field("Teach", &MakeFlower::Teach)
        .operation("MakeNote", &MakeFlower::MakeNote)
        .operation("StartSe", &MakeFlower::StartSe)
        .operation("Right", &MakeFlower::Right)
        .operation("Wrong", &MakeFlower::Wrong)
        .operation("BackMap", &MakeFlower::BackMap)
        .operation("UseSet", &MakeFlower::UseSet)
        .operation("UseAchievement", &MakeFlower::UseAchievement);
    registry.add<Bamboo>("Bamboo")
        .field("way", &Bamboo::way)
        .field("Do", &Bamboo::Do)
        .field("Good", &Bamboo::Good)
        .field("Bad", &Bamboo::Bad)
        .field("End", &Bamboo::End)
        .field("Ball", &Bamboo::Ball)
        .field("starttime", &Bamboo::starttime)
        .field("CG", &Bamboo::CG)
        .operation("StartSe", &Bamboo::StartSe)
        .operation("good", &Bamboo::good)
        .operation("bad", &Bamboo::bad)
        .operation("BackMap", &Bamboo::BackMap);
    registry.add<GameBarrage>("GameBarrage")
        .field("HP", &GameBarrage::HP)
        .field("PLAYER", &GameBarrage::PLAYER)
        .field("Hurt", &GameBarrage::Hurt)
        .field("time", &GameBarrage::time)
        .field("rain", &GameBarrage::rain)
        .field("r", &GameBarrage::r)
        .field("Bosst", &GameBarrage::Bosst)
        .field("BOSSMove", &GameBarrage::BOSSMove)
        .field("GameWay", &GameBarrage::GameWay)
        .operation("ResetHP", &GameBarrage::ResetHP)
        .operation("NextGameWay", &GameBarrage::NextGameWay)
        .operation("WaitCall", &GameBarrage::WaitCall)
        .operation("waitOpen", &GameBarrage::waitOpen)
        .operation("newBarrage", &GameBarrage::newBarrage)
        .operation("newThunder", &GameBarrage::newThunder)
        .operation("KBfalse", &GameBarrage::KBfalse)
        .operation("go_Die", &GameBarrage::go_Die)
        .operation("go_C_ShuigouStreet", &GameBarrage::go_C_ShuigouStreet)
        .operation("BeHurt", &GameBarrage::BeHurt);
    registry.add<GamePlayer>("GamePlayer").field("hp", &GamePlayer::hp);
    registry.add<Barrage>("Barrage").operation("Bang", &Barrage::Bang);
    registry.add<Thunder>("Thunder")
        .field("hurt", &Thunder::hurt)
        .operation("Bang", &Thunder::Bang)
        .operation("nohurt", &Thunder::nohurt)
        .operation("CloseFlash", &Thunder::CloseFlash);
}

}  // namespace zhuxi
