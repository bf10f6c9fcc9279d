/*
 * Directs a boss battle as phases counted in GameWay, which NextGameWay raises. Phases 1 and 3
 * launch hazards and queue the next phase after 16 seconds; phases 2 and 4 lead to WaitCall, which
 * starts a narration and sets no timer for the next phase; phase 5 is the win. The hazard spawners
 * keep themselves going through delayed calls, with gaps that shrink as time grows. Hits come in
 * through hurtAvatar, and BeHurt takes health and an icon or begins the loss.
 */
#include "minigames/game_barrage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "animation/in_out.h"
#include "audio/sound_effects.h"
#include "dialogue/instruct.h"
#include "dialogue/player.h"
#include "minigames/game_player.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/random/random.h"
#include "platform/render/camera_effects.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/store/progress_store.h"
#include "platform/tween/object_tweens.h"
#include "story/achievement.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

constexpr int kHpAchievement = 5;
constexpr int kOpeningSteps = 10;

platform::AudioSource* sourceOf(platform::World& world, std::string_view object) {
    platform::SceneObject* found = world.find(object);
    return found ? found->getComponent<platform::AudioSource>() : nullptr;
}

/// A tween of a plain float field of `component`, dropped with the component's object.
template <class C>
void tweenField(C& component, float C::*field, float to, float seconds) {
    // The lambdas hold a Ref and test it on each read and write, so a component that goes before
    // its tween ends is not touched.
    const platform::Ref<C> ref(&component);
    platform::tweenFloat(
        component.object(), [ref, field] { return ref ? (*ref).*field : 0.0f; },
        [ref, field](float v) {
            if (ref) {
                (*ref).*field = v;
            }
        },
        to, seconds);
}

/// A glide of `source`'s pitch that reaches the source in steps of a hundredth of the pitch
/// (17 cents, unheard in the rain's noise) and at its end: on the web each pitch change of a
/// playing source drops and schedules its queued buffers again, which every frame cost more
/// than the rest of the tweens together.
void glidePitch(platform::AudioSource& source, float to, float seconds) {
    constexpr float kStep = 0.01f;
    const platform::Ref<platform::AudioSource> ref(&source);
    platform::tweenFloat(
        source.object(), [ref] { return ref ? (*ref).pitch() : 0.0f; },
        [ref, to](float v) {
            // The source's pitch is the last one applied, so small tween values are skipped until
            // they add up: from 1 the next change comes at about 1.01. The second test lets the
            // final value through even when the remaining step is smaller than that.
            if (ref && (std::abs(v - (*ref).pitch()) >= kStep * (*ref).pitch() ||
                        std::abs(v - to) <= 1e-5f)) {
                (*ref).setPitch(v);
            }
        },
        to, seconds);
}

// Volume is read and set through methods, so tweenField, which needs a pointer to a plain field,
// does not fit.
void tweenVolume(platform::AudioSource& source, float to, float seconds) {
    const platform::Ref<platform::AudioSource> ref(&source);
    platform::tweenFloat(
        source.object(), [ref] { return ref ? (*ref).volume() : 0.0f; },
        [ref](float v) {
            if (ref) {
                (*ref).setVolume(v);
            }
        },
        to, seconds);
}

/// The storm: the first child of "Main Camera".
platform::SceneObject* stormOf(platform::World& world) {
    platform::SceneObject* camera = world.find("Main Camera");
    return camera && camera->childCount() > 0 ? camera->child(0) : nullptr;
}

}  // namespace

// Looks the director up at each hit, so hazards need no pointer to it; the hazard argument serves
// only to name the caller in the log.
void hurtAvatar(platform::World& world, const char* hazard) {
    platform::SceneObject* camera = world.find("Main Camera");
    if (auto* director = camera ? camera->getComponent<GameBarrage>() : nullptr) {
        director->BeHurt();
        return;
    }
    world.log().error(std::string(hazard) + ": scene \"" + world.activeSceneName() +
                      "\" has no GameBarrage on \"Main Camera\"; the hit counts for nothing");
}

// The caller's flag keeps a lasting problem, such as a missing boss seen by every update, from
// filling the log. Each problem needs a flag of its own.
void GameBarrage::reportOnce(bool& reported, const char* problem) {
    if (!reported) {
        reported = true;
        world().log().error("GameBarrage: scene \"" + world().activeSceneName() + "\" " + problem);
    }
}

void GameBarrage::start() {
    platform::World& w = world();
    platform::SceneObject* avatar = w.find("Player");
    Player = avatar ? avatar->getComponent<GamePlayer>() : nullptr;
    Se = sourceOf(w, "Se(Clone)");
    BGM = sourceOf(w, "BGM(Clone)");
    if (!Player) {
        reportOnce(reportedNoAvatar_,
                   "has no GamePlayer on \"Player\"; hits, the win and the avatar's moves do "
                   "nothing");
    }
    // This is the mark for an unhurt battle, compared again in phase 4, and the number of icons
    // ResetHP leaves.
    StartHp = Player ? Player->hp : 0;
    ResetHP();
}

// Removes one surplus icon per call: with 5 icons and a StartHp of 3, two go. The repeat is an
// invoke and not a loop, so the child count is read again in a later call. The lower bound of 1
// keeps an icon even when StartHp is 0.
void GameBarrage::ResetHP() {
    if (HP && HP->childCount() > static_cast<std::size_t>(std::max(StartHp, 1))) {
        world().destroy(*HP->child(0));
        invoke("ResetHP", 0);
    }
}

void GameBarrage::update() {
    platform::World& w = world();
    if (!Bosst) {
        reportOnce(reportedNoBoss_, "has no boss (Bosst); it stays where it is");
    } else if (BOSSMove != 0) {
        // Any BOSSMove other than 0 ends the sway, and the boss is sent to the centre while it
        // fades. The request is repeated every frame for as long as the value stays.
        platform::tweenLocalPosition(*Bosst, platform::VectorAxis::X, 0, 3);
        if (auto* sprite = Bosst->getComponent<platform::SpriteRenderer>()) {
            platform::tweenAlphaOf(*sprite, 0, 6);
        }
    } else {
        // The targets, 2.1 either side, lie just past the thresholds of 2, so each glide ends
        // where the opposite one is set off. Targets within 2 would stop the sway. Between the
        // thresholds the glide under way is left alone.
        const float x = Bosst->localPosition().x;
        if (x > 2) {
            platform::tweenLocalPosition(*Bosst, platform::VectorAxis::X, -2.1f, 5);
        } else if (x < -2) {
            platform::tweenLocalPosition(*Bosst, platform::VectorAxis::X, 2.1f, 5);
        }
    }
    // Time stands still during the narration phases, so they do not shorten the spawn gaps.
    if (GameWay == 1 || GameWay == 3) {
        time += w.time().deltaTime;
    }
}

void GameBarrage::stopSwaying() {
    BOSSMove = -1;
}

// Raises GameWay first, then does the entry work of the new phase. Missing avatar parts are logged
// and skipped while the timers are still set, so the battle moves on without them. Beyond phase 5
// a call only raises the counter.
void GameBarrage::NextGameWay() {
    platform::World& w = world();
    platform::SceneObject* avatar = Player ? &Player->object() : nullptr;
    auto* collider = avatar ? avatar->getComponent<platform::Collider>() : nullptr;
    auto* inOut = avatar ? avatar->getComponent<InOut>() : nullptr;
    ++GameWay;
    if ((GameWay >= 2 && GameWay <= 4) && (!collider || !inOut)) {
        w.log().error("GameBarrage: the avatar \"Player\" in scene \"" + w.activeSceneName() +
                      "\" lacks its collider or its InOut; phase " + std::to_string(GameWay) +
                      " leaves it as it is");
    }
    switch (GameWay) {
        case 1:
            newBarrage();
            invoke("NextGameWay", 16);
            break;
        case 2:
            if (collider) {
                // The spawn chain from phase 1 can still be dropping hazards, so the collider is
                // off while the narration runs. In phase 3 waitOpen turns it on again after two
                // seconds.
                collider->setEnabled(false);
            }
            if (inOut) {
                inOut->Back();
            }
            invoke("WaitCall", 4);
            break;
        case 3: {
            if (inOut) {
                inOut->Run_Anime();
            }
            invoke("waitOpen", 2);
            newThunder();
            newBarrage();
            platform::SceneObject* storm = stormOf(w);
            if (auto* particles =
                    storm ? storm->getComponent<platform::ParticleSystem>() : nullptr) {
                // The targets here build on the values of this moment: a start speed of 5 rises to
                // 10. Entering the phase twice would raise them twice.
                tweenField(*particles, &platform::ParticleSystem::startSpeed,
                           particles->startSpeed * 2, 5);
            } else {
                w.log().error("GameBarrage: \"Main Camera\" in scene \"" + w.activeSceneName() +
                              "\" has no storm particles as its first child");
            }
            if (BGM) {
                tweenVolume(*BGM, BGM->volume() + 0.1f, 5);
            }
            if (rain) {
                tweenField(*rain, &platform::RainEffect::size, rain->size - 1.4f, 5);
            }
            if (r) {
                tweenVolume(*r, r->volume() + 0.1f, 5);
                glidePitch(*r, r->pitch() + 2, 10);
            }
            invoke("NextGameWay", 16);
            break;
        }
        case 4:
            if (collider) {
                collider->setEnabled(true);
            }
            if (inOut) {
                inOut->Back();
            }
            // Health is compared on entering phase 4, so a hit after this point no longer costs
            // the achievement.
            if (Player && Player->hp >= StartHp) {
                grantAchievement(w, kHpAchievement);
            }
            invoke("WaitCall", 4);
            break;
        case 5:
            End();
            break;
        default:
            break;
    }
}

// The speaker is chosen from the phase at the time the delayed call arrives; in any phase but 2
// and 4 the call does nothing.
void GameBarrage::WaitCall() {
    const char* speaker = GameWay == 2 ? "Instruct1" : GameWay == 4 ? "Instruct2" : nullptr;
    if (!speaker) {
        return;
    }
    platform::World& w = world();
    // The qualified name is needed because the member Player hides the class of that name here.
    auto* runner = Player ? Player->object().getComponent<zhuxi::Player>() : nullptr;
    platform::SceneObject* source = w.find(speaker);
    auto* lines = source ? source->getComponent<Instruct>() : nullptr;
    if (!runner || !lines) {
        w.log().error("GameBarrage: scene \"" + w.activeSceneName() + "\" lacks " +
                      (runner ? std::string("the Instruct speaker \"") + speaker + "\""
                              : std::string("a Player on the avatar \"Player\"")) +
                      "; the narration does not start and the battle stays in phase " +
                      std::to_string(GameWay));
        return;
    }
    runner->JustInstruct(*lines);
}

void GameBarrage::waitOpen() {
    platform::SceneObject* avatar = Player ? &Player->object() : nullptr;
    if (auto* collider = avatar ? avatar->getComponent<platform::Collider>() : nullptr) {
        collider->setEnabled(true);
    }
}

void GameBarrage::newBarrage() {
    platform::World& w = world();
    const float u = w.random().range(-8.8f, 7.0f);
    const float s = w.random().range(0.8f, 2.0f);
    if (platform::SceneObject* barrage = w.instantiate("Prefabs/Barrage")) {
        barrage->setPosition({u, 9, 0});
        barrage->setLocalEulerAngles({0, 0, 0});
        // The random s is both the final scale and the seconds taken to reach it, so larger ones
        // grow for longer.
        platform::tweenLocalScale(*barrage, {s, s, s}, s);
    }
    // The phase is tested after the spawn, so a call still pending when phase 4 begins drops one
    // more hazard before the chain ends. At time 0 the gap is 118 × 0.0005 + 0.5 = 0.559 seconds,
    // at time 32 it is 0.543.
    if (time < 57 && GameWay <= 3) {
        invoke("newBarrage", (118 - time) * 0.0005f + 0.5f);
    }
}

void GameBarrage::newThunder() {
    platform::World& w = world();
    const float u = w.random().range(-7.5f, 7.5f);
    if (platform::SceneObject* thunder = w.instantiate("Prefabs/Thunder")) {
        thunder->setPosition({u, 5, 0});
        thunder->setLocalEulerAngles({0, 0, 0});
    }
    if (time < 58 && GameWay <= 3) {
        // This gap shrinks much faster than the one in newBarrage: 43 × 0.03 + 0.3 = 1.59 seconds
        // at time 16, and 1.11 at time 32.
        invoke("newThunder", (59 - time) * 0.03f + 0.3f);
    }
}

void GameBarrage::KBfalse() {
    KB = false;
}

void GameBarrage::go_Die() {
    world().loadScene("Night2");
}

void GameBarrage::go_C_ShuigouStreet() {
    world().loadScene("Story7");
}

void GameBarrage::BeHurt() {
    platform::World& w = world();
    playEffect(w, "Music/Se/explosion", 0.7f, 1.5f);
    if (Hurt) {
        // Switching off first gives Hurt a fresh activation even if it is still active from the
        // last hit.
        Hurt->setActive(false);
        Hurt->setActive(true);
    }
    if (!Player) {
        return;
    }
    // KB covers the half second after a counted hit: further hits then cost no health, though the
    // sound and Hurt still play. One icon goes with each point, which keeps the row in step with
    // hp.
    if (Player->hp > 0 && !KB) {
        KB = true;
        invoke("KBfalse", 0.5f);
        --Player->hp;
        if (HP && HP->childCount() > 0) {
            w.destroy(*HP->child(0));
        }
    }
    if (Player->hp <= 0) {
        // Both ends are included, so the eleven keys for steps 0 to 10 are back at 0 before
        // "Night2" loads.
        for (int step = 0; step <= kOpeningSteps; ++step) {
            w.store().setInt(keys::talk("StartTalk", "Boss", step), 0);
        }
        if (PLAYER) {
            platform::tweenLocalScale(*PLAYER, {0, 0, 0}, 0.5f);
        }
        invoke("go_Die", 2);
    }
}

void GameBarrage::End() {
    platform::World& w = world();
    // With health already at 0 the loss is under way, so the win does not replace it.
    if (!Player || Player->hp <= 0) {
        return;
    }
    // Progress is raised to 15 only from 14 or less; a higher stored value stays.
    if (w.store().getInt(keys::kStoryWay) <= 14) {
        w.store().setInt(keys::kStoryWay, 15);
    }
    // The negative value makes a second call return at the check above.
    Player->hp = -1;
    // Nine seconds outlast the fades below, the longest of which takes 6.
    invoke("go_C_ShuigouStreet", 9);
    if (platform::SceneObject* storm = stormOf(w)) {
        storm->setActive(false);
    }
    if (BGM) {
        tweenVolume(*BGM, 0, 6);
    }
    if (r) {
        tweenVolume(*r, 0, 4);
    }
    if (rain) {
        tweenField(*rain, &platform::RainEffect::fade, 0, 4);
    }
}

}  // namespace zhuxi
