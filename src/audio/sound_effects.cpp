/*
 * Plays effects through the one persistent source that Music creates as "Se(Clone)", finding it by
 * name on each call so that no pointer is kept from one scene to the next.
 */
#include "audio/sound_effects.h"

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/core/world.h"

namespace zhuxi {

platform::AudioSource* soundEffectPlayer(platform::World& world) {
    platform::SceneObject* player = world.find("Se(Clone)");
    return player ? player->getComponent<platform::AudioSource>() : nullptr;
}

void playEffect(platform::World& world, std::string_view clip, float volume, float pitch) {
    platform::AudioSource* se = soundEffectPlayer(world);
    if (!se) {
        return;
    }
    se->setVolume(volume);
    se->setPitch(pitch);
    se->playOneShot(platform::AudioClip(std::string(clip)));
}

}  // namespace zhuxi
