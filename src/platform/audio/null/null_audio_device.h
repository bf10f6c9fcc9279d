#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform {

/// Plays nothing and decodes nothing, but keeps what a real device would: each voice's clip, gain,
/// pitch, loop and a play position that advances with the world's time times the pitch, wrapping
/// when looping and ending at the clip's end otherwise. Also lists every sound started, so that
/// tests can assert what was played.
class NullAudioDevice final : public AudioDevice {
public:
    /// One start of a sound, as requested.
    struct Started {
        std::string clipPath;
        AudioGroup group = AudioGroup::Se;
        float volume = 0;
        float pitch = 0;
        bool oneShot = false;
        bool loop = false;
        double offset = 0;
    };
    /// Oldest starts are forgotten past this many, so long headless runs stay small.
    static constexpr std::size_t kStartedKept = 4096;

    explicit NullAudioDevice(const AudioDeviceConfig& config);

    std::string_view backendName() const override { return "null"; }
    float backendListenerGain() const override { return listenerGain_; }
    AudioOutputInfo outputInfo() const override { return {"none", 0, 0, -1}; }

    const std::deque<Started>& started() const { return started_; }

private:
    struct State {
        bool playing = false;
        double position = 0;
        double length = 0;
        float gain = 0;
        float pitch = 1;
        bool loop = false;
    };

    bool startVoice(int voice, const VoiceStart& start) override;
    void stopVoice(int voice) override;
    bool voicePlaying(int voice) const override { return state(voice).playing; }
    double voicePosition(int voice) const override { return state(voice).position; }
    void setVoicePosition(int voice, double seconds) override { state(voice).position = seconds; }
    void setVoiceGain(int voice, float gain) override { state(voice).gain = gain; }
    void setVoicePitch(int voice, float pitch) override { state(voice).pitch = pitch; }
    void setVoiceLoop(int voice, bool loop) override { state(voice).loop = loop; }
    float voiceGain(int voice) const override { return state(voice).gain; }
    float voicePitch(int voice) const override { return state(voice).pitch; }
    bool voiceLoops(int voice) const override { return state(voice).loop; }
    void advance(double seconds) override;

    State& state(int voice) { return states_[static_cast<std::size_t>(voice)]; }
    const State& state(int voice) const { return states_[static_cast<std::size_t>(voice)]; }

    std::vector<State> states_;
    std::deque<Started> started_;
    float listenerGain_;
};

}  // namespace platform
