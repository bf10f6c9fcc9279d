#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "platform/audio/audio_device.h"
#include "platform/audio/silent_voices.h"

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
    bool startVoice(int voice, const VoiceStart& start) override;
    void stopVoice(int voice) override { voices_.stop(voice); }
    bool voicePlaying(int voice) const override { return voices_.playing(voice); }
    double voicePosition(int voice) const override { return voices_.position(voice); }
    void setVoicePosition(int voice, double seconds) override {
        voices_.setPosition(voice, seconds);
    }
    void setVoiceGain(int voice, float gain) override { voices_.setGain(voice, gain); }
    void setVoicePitch(int voice, float pitch) override { voices_.setPitch(voice, pitch); }
    void setVoiceLoop(int voice, bool loop) override { voices_.setLoop(voice, loop); }
    float voiceGain(int voice) const override { return voices_.gain(voice); }
    float voicePitch(int voice) const override { return voices_.pitch(voice); }
    bool voiceLoops(int voice) const override { return voices_.loops(voice); }
    void advance(double seconds) override { voices_.advance(seconds); }

    SilentVoices voices_;
    std::deque<Started> started_;
    float listenerGain_;
};

}  // namespace platform
