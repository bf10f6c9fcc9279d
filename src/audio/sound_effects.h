#pragma once

#include <string_view>

namespace platform {
class AudioSource;
class World;
}  // namespace platform

namespace zhuxi {

/// The audio source of the persistent sound-effect player "Se(Clone)", or none.
platform::AudioSource* soundEffectPlayer(platform::World& world);

/// The play-effect operation: the effect player takes volume `volume` and pitch `pitch` (they
/// stay until the next call), then plays the clip at resource path `clip` once over whatever
/// it plays. Without an effect player nothing is heard and nothing else happens.
void playEffect(platform::World& world, std::string_view clip, float volume, float pitch);

}  // namespace zhuxi
