#pragma once

namespace platform {

class ComponentRegistry;

/// Registers "AudioSource" with its scene-data fields: clip (resource path), volume, pitch,
/// loop, playOnAwake, output ("BGM" or "Se").
void registerAudioComponents(ComponentRegistry& registry);

}  // namespace platform
