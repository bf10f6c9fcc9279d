#include "platform/audio/null/null_audio_device.h"

#include <cmath>

namespace platform {

NullAudioDevice::NullAudioDevice(const AudioDeviceConfig& config)
    : AudioDevice(config, kMaxVoices),
      states_(static_cast<std::size_t>(kMaxVoices)),
      listenerGain_(listenerGain()) {}

bool NullAudioDevice::startVoice(int voice, const VoiceStart& start) {
    State& s = state(voice);
    s.playing = true;
    s.position = start.offset;
    s.length = start.info->length();
    s.gain = start.gain;
    s.pitch = start.pitch;
    s.loop = start.loop;
    if (started_.size() == kStartedKept) {
        started_.pop_front();
    }
    started_.push_back({start.info->path, start.group, start.volume, start.pitch, start.oneShot,
                        start.loop, start.offset});
    return true;
}

void NullAudioDevice::stopVoice(int voice) {
    State& s = state(voice);
    s.playing = false;
    s.position = 0;
}

void NullAudioDevice::advance(double seconds) {
    for (State& s : states_) {
        if (!s.playing) {
            continue;
        }
        s.position += seconds * s.pitch;
        if (s.position < s.length) {
            continue;
        }
        if (s.loop) {
            s.position = std::fmod(s.position, s.length);
        } else {
            s.playing = false;
            s.position = 0;
        }
    }
}

std::unique_ptr<AudioDevice> makeNullAudioDevice(const AudioDeviceConfig& config) {
    return std::make_unique<NullAudioDevice>(config);
}

}  // namespace platform
