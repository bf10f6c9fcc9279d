/*
 * Holds the level of each group in dB and turns a level and a source volume into the gain of a
 * voice. Setting by name ends in setGroupDb, which tells the observer about real changes only.
 */
#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log/log.h"

namespace platform {

float sourceGain(float volume, float groupDb) {
    // The negated comparisons send NaN to silence too.
    if (!(groupDb > kSilenceDb) || !(volume > 0)) {
        return 0;
    }
    // At 0 dB, full volume gives 10^(-4/20), about 0.631, which the listener gain of 1.585 brings
    // back to 1.
    const float gain = volume * std::pow(10.0f, (groupDb - kListenerHeadroomDb) / 20.0f);
    return std::clamp(gain, 0.0f, 1.0f);
}

float listenerGain() {
    return std::pow(10.0f, kListenerHeadroomDb / 20.0f);
}

bool AudioMixer::setFloat(std::string_view name, float dB) {
    const auto* it = std::find(kAudioGroupNames.begin(), kAudioGroupNames.end(), name);
    if (it == kAudioGroupNames.end()) {
        log_->error("audio mixer: no exposed parameter \"" + std::string(name) +
                    "\" (there are \"BGM\" and \"Se\")");
        return false;
    }
    if (std::isnan(dB)) {
        log_->error("audio mixer: \"" + std::string(name) + "\" set to NaN; left unchanged");
        return false;
    }
    // A name's place in kAudioGroupNames is its AudioGroup value, so the two orders must match.
    setGroupDb(static_cast<AudioGroup>(it - kAudioGroupNames.begin()), dB);
    return true;
}

std::optional<float> AudioMixer::getFloat(std::string_view name) const {
    const auto* it = std::find(kAudioGroupNames.begin(), kAudioGroupNames.end(), name);
    if (it == kAudioGroupNames.end()) {
        return std::nullopt;
    }
    return db_[static_cast<std::size_t>(it - kAudioGroupNames.begin())];
}

void AudioMixer::setGroupDb(AudioGroup group, float dB) {
    if (db_[index(group)] == dB) {
        return;
    }
    // Stored before the call, because the observer reads the level back.
    db_[index(group)] = dB;
    if (changed_) {
        changed_();
    }
}

}  // namespace platform
