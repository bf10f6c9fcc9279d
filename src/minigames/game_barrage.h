#pragma once

#include <cstdint>

#include "dialogue/boss_battle.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"
#include "platform/render/camera_effects.h"

namespace platform {
class World;
class SceneObject;
}  // namespace platform

namespace zhuxi {

class GamePlayer;

/// The boss battle's director on "Main Camera": five phases of waves and narrated pauses, the
/// spawn chains of the hazards, the boss's sway, the storm, the hit points, the win and the
/// defeat.
class GameBarrage : public platform::Component, public BossBattle {
public:
    void start() override;
    void update() override;

    void ResetHP();
    void NextGameWay() override;
    void stopSwaying() override;
    void WaitCall();
    void waitOpen();
    void newBarrage();
    void newThunder();
    void KBfalse();
    void go_Die();
    void go_C_ShuigouStreet();
    /// The avatar has been hit.
    void BeHurt();
    void End();

    // Fields, in declaration order. Public ones are scene data.
    /// The row of hit-point icons, one child per point.
    platform::Ref<platform::SceneObject> HP;
    /// The avatar's visual, shrunk away on death.
    platform::Ref<platform::SceneObject> PLAYER;
    /// The hit flash, restarted on every hit.
    platform::Ref<platform::SceneObject> Hurt;

private:
    platform::Ref<GamePlayer> Player;

public:
    /// Seconds of wave play; sets the spawn intervals.
    float time = 0;
    platform::Ref<platform::RainEffect> rain;
    /// The rain sound.
    platform::Ref<platform::AudioSource> r;

private:
    platform::Ref<platform::AudioSource> Se;
    platform::Ref<platform::AudioSource> BGM;
    bool KB = false;

public:
    platform::Ref<platform::SceneObject> Bosst;
    /// 0: the boss sways; otherwise it glides to the centre and fades out.
    std::int32_t BOSSMove = 0;
    std::int32_t GameWay = 0;

private:
    std::int32_t StartHp = 0;

    // Not named by the story: each missing piece of scene data is reported once.
    void reportOnce(bool& reported, const char* problem);
    bool reportedNoBoss_ = false;
    bool reportedNoAvatar_ = false;

public:
    static void describe(platform::ComponentTypeBuilder<GameBarrage>& type) {
        type.field("HP", &GameBarrage::HP)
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
    }
};

/// `BeHurt` on the director of "Main Camera"; a scene without one logs the hit against `hazard`.
void hurtAvatar(platform::World& world, const char* hazard);

}  // namespace zhuxi
