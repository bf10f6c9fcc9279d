/*
 * Plays one main sound and overlapping one-shots for a component through the world's AudioDevice.
 * voice_ names the main sound and time_ is where the next play begins; while that sound plays, its
 * position comes from the device instead. Settings are kept here as well as sent to the main
 * voice, so they also apply to the next start.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_components.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"

namespace platform {

AudioDevice* AudioSource::device() const {
    return world().service<AudioDevice>();
}

bool AudioSource::finished() const {
    AudioDevice* d = device();
    // A handle that is still set but no longer playing marks a sound that ran out. stop clears the
    // handle, so a stopped source does not count as finished.
    return voice_.valid() && (!d || !d->isPlaying(voice_));
}

void AudioSource::setClip(AudioClip clip) {
    stop();
    clip_ = std::move(clip);
    if (AudioDevice* d = device(); d && !clip_.empty()) {
        d->clip(clip_);  // a missing file is reported when assigned, not only when played
    }
}

void AudioSource::setVolume(float volume) {
    volume_ = clampVolume(volume);
    if (AudioDevice* d = device()) {
        d->setVolume(voice_, volume_);
    }
}

void AudioSource::setPitch(float pitch) {
    pitch_ = clampPitch(pitch);
    if (AudioDevice* d = device()) {
        d->setPitch(voice_, pitch_);
    }
}

void AudioSource::setLoop(bool loop) {
    loop_ = loop;
    if (AudioDevice* d = device()) {
        d->setLoop(voice_, loop_);
    }
}

void AudioSource::setOutput(AudioGroup group) {
    output_ = group;
    if (AudioDevice* d = device()) {
        d->setGroup(voice_, output_);
    }
}

float AudioSource::time() const {
    if (isPlaying()) {
        return static_cast<float>(device()->position(voice_));
    }
    return finished() ? 0 : static_cast<float>(time_);
}

void AudioSource::setTime(float seconds) {
    const double t = std::isfinite(seconds) ? std::max(0.0, double(seconds)) : 0.0;
    if (isPlaying()) {
        device()->setPosition(voice_, t);
        return;
    }
    // Without dropping the ended voice, play would see finished and reset the new time_ to 0.
    voice_ = {};
    time_ = t;
}

void AudioSource::play() {
    AudioDevice* d = device();
    if (!d || clip_.empty() || !activeAndEnabled() || isPlaying()) {
        return;
    }
    if (finished()) {
        time_ = 0;
    }
    voice_ = d->play(clip_, {output_, volume_, pitch_, loop_, time_, this});
    // The start can fail because time_ lies past the end: with a 2 s clip that does not loop,
    // setTime(5) and play give no sound, and the next play begins at 0.
    if (!voice_.valid()) {
        time_ = 0;
    }
}

void AudioSource::stop() {
    stopAll();
    time_ = 0;
}

bool AudioSource::isPlaying() const {
    AudioDevice* d = device();
    return d && d->isPlaying(voice_);
}

void AudioSource::playOneShot(const AudioClip& clip, float volumeScale) {
    if (AudioDevice* d = device(); d && !clip.empty() && activeAndEnabled()) {
        // voice_ is left alone, so later setVolume or setPitch calls do not reach this sound.
        d->playOneShot(clip, {output_, volume_ * clampVolume(volumeScale), pitch_, false, 0, this});
    }
}

void AudioSource::stopAll() {
    if (AudioDevice* d = device()) {
        d->stopOwnedBy(this);
    }
    voice_ = {};
}

void AudioSource::onCreate() {
    // Scene data sets the fields directly; hold them to the ranges the setters keep.
    volume_ = clampVolume(volume_);
    pitch_ = clampPitch(pitch_);
    if (AudioDevice* d = device(); d && !clip_.empty()) {
        d->clip(clip_);
    }
}

void AudioSource::onEnable() {
    if (playOnAwake_) {
        play();
    }
}

void AudioSource::onDisable() {
    stop();
}

void AudioSource::onDestroy() {
    // The device knows this source's voices by its address, so they must end before the object
    // does.
    stop();
}

void registerAudioComponents(ComponentRegistry& registry) {
    registry.add<AudioSource>("AudioSource");
}

}  // namespace platform
