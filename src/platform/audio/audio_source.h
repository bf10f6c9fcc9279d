#pragma once

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_mixer.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace platform {

/// Plays one clip at a time (with volume, pitch, loop and a play position), plus any number of
/// overlapping one-shots, into a mixer group. Uses the world's `AudioDevice` service; without
/// one it keeps its settings and plays nothing.
///
/// Playback stops, and the position returns to 0, on `stop()`, when a new clip is assigned,
/// when the clip ends (unless looping) and when the component is disabled or destroyed. An
/// enabled source with `playOnAwake` starts its clip each time it is enabled.
class AudioSource final : public Component {
public:
    const AudioClip& clip() const { return clip_; }
    /// Stops playback (one-shots sound on) and rewinds to 0.
    void setClip(AudioClip clip);

    /// 0..1 (clamped); scaled by the mixer group.
    float volume() const { return volume_; }
    void setVolume(float volume);
    /// Playback rate, 1 = as recorded; clamped to [0, 10].
    float pitch() const { return pitch_; }
    void setPitch(float pitch);
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool play) { playOnAwake_ = play; }
    AudioGroup output() const { return output_; }
    void setOutput(AudioGroup group);

    /// Play position in seconds. Set while stopped, it is where the next `play()` starts;
    /// set while playing, playback jumps there (wrapped when looping; at or past the end of a
    /// clip that does not loop, playback ends).
    float time() const;
    void setTime(float seconds);

    /// Starts the clip from the play position; nothing more while it is already playing, or
    /// while the source is disabled or its object inactive. A clip that cannot be loaded is
    /// logged (once) and nothing plays.
    void play();
    /// Stops the clip and this source's one-shots; the position returns to 0.
    void stop();
    /// The clip (not a one-shot) is playing.
    bool isPlaying() const;
    /// Plays `clip` once over whatever this source plays, with the source's volume (times
    /// `volumeScale`) and pitch as they are now and its output group; later changes of the
    /// source's volume and pitch do not reach it. Nothing while disabled or inactive.
    void playOneShot(const AudioClip& clip, float volumeScale = 1);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    AudioDevice* device() const;
    /// The clip ended by itself since it was started.
    bool finished() const;
    void stopAll();

    AudioClip clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    bool playOnAwake_ = true;
    AudioGroup output_ = AudioGroup::Se;

    double time_ = 0;  // while not playing
    VoiceHandle voice_;

public:
    static void describe(ComponentTypeBuilder<AudioSource>& type) {
        type.field("clip", &AudioSource::clip_)
            .field("volume", &AudioSource::volume_)
            .field("pitch", &AudioSource::pitch_)
            .field("loop", &AudioSource::loop_)
            .field("playOnAwake", &AudioSource::playOnAwake_)
            .field("output", &AudioSource::output_,
                   std::vector<std::string>(kAudioGroupNames.begin(), kAudioGroupNames.end()));
    }
};

}  // namespace platform
