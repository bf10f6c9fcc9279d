/*
 * Hands each voice to a silent simulation and records every start as requested; starting a voice
 * always reports success, as no file is opened.
 */
#include "platform/audio/null/null_audio_device.h"

namespace platform {

NullAudioDevice::NullAudioDevice(const AudioDeviceConfig& config)
    : AudioDevice(config, kMaxVoices), voices_(kMaxVoices), listenerGain_(listenerGain()) {}

bool NullAudioDevice::startVoice(int voice, const VoiceStart& start) {
    voices_.start(voice, start.offset, start.info->length(), start.gain, start.pitch, start.loop);
    // The oldest entry goes before the new one is added, so the list never exceeds kStartedKept.
    if (started_.size() == kStartedKept) {
        started_.pop_front();
    }
    started_.push_back({start.info->path, start.group, start.volume, start.pitch, start.oneShot,
                        start.loop, start.offset});
    return true;
}

std::unique_ptr<AudioDevice> makeNullAudioDevice(const AudioDeviceConfig& config) {
    return std::make_unique<NullAudioDevice>(config);
}

}  // namespace platform
