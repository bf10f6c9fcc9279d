/*
 * Turns requests to play clips into starts of numbered backend voices and tracks which slot
 * belongs to whom. loadClip resolves a clip path and reads its headers once; play and playOneShot
 * then pick a slot and both go through start, which fits the offset, computes the gain and hands
 * out a handle. Later calls on a handle pass through live, so a stale one does nothing. Slots come
 * free through an explicit stop, the sweep in update, or the next search for a voice. Mixer
 * changes come back in through applyGains.
 */
#include "platform/audio/audio_device.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include "platform/audio/clip_stream.h"
#include "platform/audio/openal/openal_audio_device.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace platform {
namespace {

// A clip's path names no file type; the first of these that exists is played.
constexpr const char* kClipExtensions[] = {".opus", ".ogg", ".wav"};

/// Where a voice may be put in a clip: wrapped when looping; none past the end otherwise
/// (nothing is left to play).
std::optional<double> fitPosition(double seconds, const ClipInfo& clip, bool loop) {
    const double length = clip.length();
    // NaN, infinite and negative positions count as 0. In a 5 s clip, 12 becomes 2 when looping
    // and none when not; exactly 5 becomes 0 when looping and none when not.
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    if (loop) {
        return std::fmod(seconds, length);
    }
    if (seconds >= length) {
        return std::nullopt;
    }
    return seconds;
}

}  // namespace

float clampVolume(float volume) {
    // NaN needs its own test: comparisons with it are false, so std::clamp would hand it back
    // unchanged.
    return std::isnan(volume) ? 0 : std::clamp(volume, 0.0f, 1.0f);
}

float clampPitch(float pitch) {
    constexpr float kMaxPitch = 10;
    return std::isnan(pitch) ? 1 : std::clamp(pitch, 0.0f, kMaxPitch);
}

AudioDevice::AudioDevice(const AudioDeviceConfig& config, int voiceCount)
    : log_(&config.log),
      resources_(config.contentRoot / "resources"),
      mixer_(config.log),
      voices_(static_cast<std::size_t>(std::max(voiceCount, 0))) {
    // Slots below oneShotVoices_ are the one-shot pool and the rest serve play: 32 voices give
    // 0..15 and 16..31, and an odd count leaves the extra one to play.
    oneShotVoices_ = voiceCount / 2;
    mixer_.setChangeObserver([this] { applyGains(); });
}

AudioDevice::~AudioDevice() = default;

// Clips --------------------------------------------------------------------------------------

const ClipInfo* AudioDevice::clip(const AudioClip& clip) {
    const int id = loadClip(clip);
    // The pointer stays good while more clips load: clips_ is a deque that only grows at its end,
    // which does not move existing elements.
    return id >= 0 ? &clips_[static_cast<std::size_t>(id)] : nullptr;
}

int AudioDevice::loadClip(const AudioClip& clip) {
    if (clip.empty()) {
        return -1;
    }
    const std::string& path = clip.path();
    if (const auto it = clipIds_.find(path); it != clipIds_.end()) {
        return it->second;
    }
    int id = -1;
    // Checked before the path is joined to resources_: joining an absolute path with / would
    // discard the content folder, and ".." could lead out of it.
    if (Result<void> checked = checkResourcePath(path); !checked) {
        log().error("audio clip \"" + path + "\" is not a resource path: " + checked.error());
    } else {
        std::filesystem::path file;
        for (const char* extension : kClipExtensions) {
            std::filesystem::path candidate = resources_ / (path + extension);
            std::error_code ec;
            // The error_code overload reports trouble through ec instead of throwing, so a
            // candidate that cannot be examined counts as absent and the next extension is tried.
            // Once a file is picked, a failure to open it does not move on to another extension.
            if (std::filesystem::is_regular_file(candidate, ec)) {
                file = std::move(candidate);
                break;
            }
        }
        if (file.empty()) {
            log().error("audio clip \"" + path + "\" not found: there is no " +
                        (resources_ / path).string() + ".opus, .ogg or .wav");
        } else if (auto stream = openClipStream(file); !stream) {
            log().error("audio clip \"" + path + "\": " + stream.error());
        } else {
            const ClipFormat& format = (*stream)->format();
            // The id is the index the new entry is about to get, so it is taken before push_back.
            id = static_cast<ClipId>(clips_.size());
            clips_.push_back({path, file, format.channels, format.sampleRate, format.frames});
        }
    }
    // Failures are kept too: content does not change while the game runs, and one line a path
    // is enough.
    clipIds_.emplace(path, id);
    return id;
}

// Voices -------------------------------------------------------------------------------------

VoiceHandle AudioDevice::play(const AudioClip& clip, const VoiceRequest& request) {
    const int id = loadClip(clip);
    if (id < 0) {
        return {};
    }
    const int voice = freeVoice(oneShotVoices_, static_cast<int>(voices_.size()));
    if (voice < 0) {
        log().error("audio clip \"" + clip.path() + "\" not played: all " +
                    std::to_string(voices_.size() - static_cast<std::size_t>(oneShotVoices_)) +
                    " source voices are in use");
        return {};
    }
    return start(voice, id, request, false);
}

bool AudioDevice::playOneShot(const AudioClip& clip, const VoiceRequest& request) {
    const int id = loadClip(clip);
    if (id < 0 || oneShotVoices_ == 0) {
        return false;
    }
    int voice = freeVoice(0, oneShotVoices_);
    if (voice < 0) {
        // The pool is full of sounding one-shots: the oldest one gives way.
        voice = 0;
        // freeVoice has just found every pool slot busy, so each serial compared here belongs to a
        // current voice. The smallest serial is the earliest start: with 7, 3 and 9, slot 1 gives
        // way.
        for (int i = 1; i < oneShotVoices_; ++i) {
            if (voices_[static_cast<std::size_t>(i)].startSerial <
                voices_[static_cast<std::size_t>(voice)].startSerial) {
                voice = i;
            }
        }
        stopVoice(voice);
        release(voice);
    }
    return start(voice, id, request, true).valid();
}

VoiceHandle AudioDevice::start(int voice, ClipId clip, const VoiceRequest& request, bool oneShot) {
    const ClipInfo& info = clips_[static_cast<std::size_t>(clip)];
    VoiceStart s;
    s.clip = clip;
    s.info = &info;
    s.loop = !oneShot && request.loop;
    s.volume = clampVolume(request.volume);
    s.pitch = clampPitch(request.pitch);
    s.group = request.group;
    s.oneShot = oneShot;
    s.gain = sourceGain(s.volume, mixer_.groupDb(s.group));
    // A one-shot starts at 0 whatever the request says. For a source voice that does not loop, an
    // offset at or past the end yields an invalid handle, with nothing logged here and the slot
    // left free.
    const std::optional<double> offset = fitPosition(oneShot ? 0 : request.offset, info, s.loop);
    if (!offset) {
        return {};
    }
    s.offset = *offset;
    if (!startVoice(voice, s)) {
        return {};
    }
    // The slot is claimed only once the backend has accepted the start, so a failure leaves it
    // free. Raising generation makes handles to the slot's earlier sounds stale, since live
    // compares the two.
    Voice& v = voices_[static_cast<std::size_t>(voice)];
    v.busy = true;
    v.oneShot = oneShot;
    ++v.generation;
    v.startSerial = nextSerial_++;
    v.owner = request.owner;
    v.clip = clip;
    v.group = s.group;
    v.volume = s.volume;
    v.pitch = s.pitch;
    return {voice, v.generation};
}

// Returns the lowest free slot in [first, last), or -1. A voice that has ended since the last
// update is reclaimed on the way, so its slot need not wait for the sweep.
int AudioDevice::freeVoice(int first, int last) {
    for (int i = first; i < last; ++i) {
        Voice& v = voices_[static_cast<std::size_t>(i)];
        if (v.busy && !voicePlaying(i)) {
            release(i);
        }
        if (!v.busy) {
            return i;
        }
    }
    return -1;
}

// Only marks the slot free; a voice that still sounds must be given to stopVoice first. generation
// can stay as it is, because clearing busy already makes the handle stale.
void AudioDevice::release(int voice) {
    Voice& v = voices_[static_cast<std::size_t>(voice)];
    v.busy = false;
    v.owner = nullptr;
}

// If slot 20 is at generation 3, the handle {20, 2} gives null, as does the default index -1. A
// voice that has run out but was not released yet still counts as live, which is why isPlaying
// also asks the backend.
const AudioDevice::Voice* AudioDevice::live(VoiceHandle handle) const {
    if (handle.index < 0 || handle.index >= static_cast<int>(voices_.size())) {
        return nullptr;
    }
    const Voice& v = voices_[static_cast<std::size_t>(handle.index)];
    return v.busy && v.generation == handle.generation ? &v : nullptr;
}

bool AudioDevice::isPlaying(VoiceHandle voice) const {
    return live(voice) && voicePlaying(voice.index);
}

double AudioDevice::position(VoiceHandle voice) const {
    return isPlaying(voice) ? voicePosition(voice.index) : 0;
}

void AudioDevice::setPosition(VoiceHandle voice, double seconds) {
    const Voice* v = live(voice);
    if (!v) {
        return;
    }
    const ClipInfo& info = clips_[static_cast<std::size_t>(v->clip)];
    // Looping is asked of the backend because Voice does not store it. Moving a voice that does
    // not loop to its end or beyond stops it and frees the slot.
    if (const auto fitted = fitPosition(seconds, info, voiceLoops(voice.index))) {
        setVoicePosition(voice.index, *fitted);
    } else {
        stop(voice);
    }
}

// A setting that does not change what a voice has is not passed on: a fade sets the volume every
// frame, and on the web each backend call crosses into the page's audio graph.
void AudioDevice::setVolume(VoiceHandle voice, float volume) {
    if (live(voice)) {
        Voice& v = voices_[static_cast<std::size_t>(voice.index)];
        // The stored volume is a clamped one, so the new value is clamped before comparing: 1.5 on
        // a voice already at 1 changes nothing.
        if (v.volume == clampVolume(volume)) {
            return;
        }
        v.volume = clampVolume(volume);
        setVoiceGain(voice.index, sourceGain(v.volume, mixer_.groupDb(v.group)));
    }
}

void AudioDevice::setPitch(VoiceHandle voice, float pitch) {
    if (live(voice)) {
        Voice& v = voices_[static_cast<std::size_t>(voice.index)];
        if (v.pitch == clampPitch(pitch)) {
            return;
        }
        v.pitch = clampPitch(pitch);
        setVoicePitch(voice.index, v.pitch);
    }
}

void AudioDevice::setLoop(VoiceHandle voice, bool loop) {
    if (const Voice* v = live(voice); v && !v->oneShot) {
        setVoiceLoop(voice.index, loop);
    }
}

void AudioDevice::setGroup(VoiceHandle voice, AudioGroup group) {
    if (live(voice)) {
        Voice& v = voices_[static_cast<std::size_t>(voice.index)];
        if (v.group == group) {
            return;
        }
        v.group = group;
        setVoiceGain(voice.index, sourceGain(v.volume, mixer_.groupDb(v.group)));
    }
}

void AudioDevice::stop(VoiceHandle voice) {
    if (live(voice)) {
        stopVoice(voice.index);
        release(voice.index);
    }
}

void AudioDevice::stopOwnedBy(const void* owner) {
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        // A null owner matches the voices that were started without one.
        if (voices_[i].busy && voices_[i].owner == owner) {
            stopVoice(static_cast<int>(i));
            release(static_cast<int>(i));
        }
    }
}

void AudioDevice::applyGains() {
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        const Voice& v = voices_[i];
        if (v.busy) {
            // Computed afresh from the stored volume, not from the voice's present gain, so
            // repeated mixer changes do not build up.
            setVoiceGain(static_cast<int>(i), sourceGain(v.volume, mixer_.groupDb(v.group)));
        }
    }
}

void AudioDevice::update(const World& world) {
    // Elapsed time from the world's clock, so that a second call in the same frame adds
    // nothing; a clock that went back belongs to a new world started from 0.
    const double now = world.time().time;
    const double elapsed = now >= lastWorldTime_ ? now - lastWorldTime_ : now;
    // Recorded before the pause check, so that time passing during a pause is dropped. If update
    // keeps being called from a pause at 10 s to a resume at 15 s, advance never receives those 5
    // s.
    lastWorldTime_ = now;
    if (paused_) {
        return;
    }
    if (elapsed > 0) {
        advance(elapsed);
    }
    pump();
    // Runs after advance and pump, so a voice that ends during this update gives up its slot now
    // and not a frame later.
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        if (voices_[i].busy && !voicePlaying(static_cast<int>(i))) {
            release(static_cast<int>(i));
        }
    }
}

void AudioDevice::setPaused(bool paused) {
    // The backend hears only of real changes, so its pauseOutput calls alternate, beginning with
    // true.
    if (paused_ != paused) {
        paused_ = paused;
        pauseOutput(paused);
    }
}

std::vector<VoiceInfo> AudioDevice::voices() const {
    std::vector<VoiceInfo> out;
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        const Voice& v = voices_[i];
        const int index = static_cast<int>(i);
        // busy can outlast the sound until the next sweep, so the backend is asked as well.
        if (!v.busy || !voicePlaying(index)) {
            continue;
        }
        VoiceInfo info;
        info.clipPath = clips_[static_cast<std::size_t>(v.clip)].path;
        info.group = v.group;
        info.volume = v.volume;
        info.oneShot = v.oneShot;
        info.owner = v.owner;
        info.position = voicePosition(index);
        info.gain = voiceGain(index);
        info.pitch = voicePitch(index);
        info.loop = voiceLoops(index);
        out.push_back(std::move(info));
    }
    return out;
}

// Opening ------------------------------------------------------------------------------------

std::unique_ptr<AudioDevice> openAudioDevice(const AudioDeviceConfig& config) {
    std::string whyNot;
    if (auto device = openOpenAlAudioDevice(config, whyNot)) {
        return device;
    }
    config.log.error("audio: " + whyNot + "; sounds will not be heard (null audio device)");
    return makeNullAudioDevice(config);
}

std::unique_ptr<AudioDevice> openOfflineMixDevice(const AudioDeviceConfig& config,
                                                  const std::filesystem::path& mixFile) {
    std::string whyNot;
    auto device = openOpenAlAudioDevice(config, whyNot, mixFile);
    // There is no fallback to the null device here, so the caller has to test the result.
    if (!device) {
        config.log.error("audio: " + whyNot);
    }
    return device;
}

}  // namespace platform
