#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"

namespace platform {

class Log;
class World;

/// When a device's output (the sound card, a page's audio context) is opened.
enum class OutputStart {
    Now,
    /// At `AudioDevice::startOutput`: until then voices are held where they were started,
    /// silent and not moving on.
    Later,
    /// Held as with `Later`, but the output is opened at once on a thread of its own (the
    /// system's audio can take a tenth of a second to answer); `startOutput` takes it up,
    /// waiting for it if it is not open yet (see `outputStillOpening`). Where no thread can be
    /// started, as `Later`.
    Meanwhile,
};

struct AudioDeviceConfig {
    /// The content folder; clip "Music/Se/Popup" is `<contentRoot>/resources/Music/Se/Popup.ogg`
    /// or `.wav`.
    std::filesystem::path contentRoot;
    Log& log;
    OutputStart start = OutputStart::Now;
};

/// A clip as the device knows it once its file's headers are read; the samples are decoded
/// by the backend when the clip is played (short clips once, long ones streamed per voice).
struct ClipInfo {
    std::string path;
    std::filesystem::path file;
    int channels = 0;
    int sampleRate = 0;
    std::int64_t frames = 0;

    double length() const { return sampleRate > 0 ? double(frames) / sampleRate : 0; }
};

/// Names one start of one voice; it goes stale once that sound stops or its voice is reused.
struct VoiceHandle {
    int index = -1;
    std::uint32_t generation = 0;

    bool valid() const { return index >= 0; }
};

/// How a source wants a clip played.
struct VoiceRequest {
    AudioGroup group = AudioGroup::Se;
    /// 0..1, clamped.
    float volume = 1;
    /// Playback rate, 1 = as recorded; clamped to [0, 10] (no reverse play).
    float pitch = 1;
    bool loop = false;
    /// Start position in seconds: wrapped into the clip when looping, clamped otherwise.
    double offset = 0;
    /// Whose sound it is, so that `stopOwnedBy` can end all of a source's sounds.
    const void* owner = nullptr;
};

/// A sounding voice, for tests and diagnostics. Gain, pitch, loop and position are read back
/// from the backend.
struct VoiceInfo {
    std::string clipPath;
    AudioGroup group = AudioGroup::Se;
    float volume = 0;
    bool oneShot = false;
    const void* owner = nullptr;
    double position = 0;
    float gain = 0;
    float pitch = 0;
    bool loop = false;
};

/// Where a device's mix goes, for the log and for tests.
struct AudioOutputInfo {
    /// "SDL pulseaudio", "OpenAL device", "offline mix", "none", ...
    std::string route;
    /// 0 when the backend does not say.
    int sampleRate = 0;
    int bufferFrames = 0;
    /// Frames our master stage holds the mix back; -1 without one (0: one that adds none).
    int masterLatencyFrames = -1;
};

/// The audio output: clips, voices and the mixer. Components reach it through
/// `world.service<AudioDevice>()`, so it must be set before a scene with audio sources loads
/// and outlive (or be unset before) the world.
///
/// Once a frame, after `World::step`, the program calls `update(world)`: play positions of the
/// null backend advance by the world's elapsed time, streamed voices decode their next
/// chunks, and voices that have finished are freed.
/// Volume, pitch, loop, position and mixer changes reach the backend at once.
///
/// Voices come from a fixed set: a pool for one-shots (when it is full the oldest one-shot is
/// cut off) and the rest for sources' own playback.
class AudioDevice {
public:
    /// Voices a backend is asked for; half of them form the one-shot pool.
    static constexpr int kMaxVoices = 32;

    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// "openal" or "null".
    virtual std::string_view backendName() const = 0;

    AudioMixer& mixer() { return mixer_; }
    const AudioMixer& mixer() const { return mixer_; }

    /// The clip, its file found and its headers read on first use, and kept. None when the
    /// path is not a resource path, or the file is missing or unreadable: logged once per path.
    const ClipInfo* clip(const AudioClip& clip);

    /// Starts `clip` on a source voice; an invalid handle when the clip cannot be loaded or no
    /// voice is free (logged).
    VoiceHandle play(const AudioClip& clip, const VoiceRequest& request);
    /// Plays `clip` once on a one-shot voice, on top of everything else (loop and offset of the
    /// request are ignored). False when the clip cannot be loaded.
    bool playOneShot(const AudioClip& clip, const VoiceRequest& request);

    bool isPlaying(VoiceHandle voice) const;
    /// Play position in seconds; 0 for a stale handle.
    double position(VoiceHandle voice) const;
    void setPosition(VoiceHandle voice, double seconds);
    void setVolume(VoiceHandle voice, float volume);
    void setPitch(VoiceHandle voice, float pitch);
    void setLoop(VoiceHandle voice, bool loop);
    void setGroup(VoiceHandle voice, AudioGroup group);
    void stop(VoiceHandle voice);
    /// Stops every voice started for `owner`, one-shots included.
    void stopOwnedBy(const void* owner);

    /// The per-frame pump; see the class comment.
    void update(const World& world);

    /// Holds every sounding voice where it stands (true) or lets them all go on (false). While
    /// paused, nothing plays, no position moves and no voice is freed; starts and settings are
    /// still taken and sound on resume.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    virtual AudioOutputInfo outputInfo() const = 0;

    /// True until `startOutput` for a device opened with `OutputStart::Later` or `Meanwhile`.
    virtual bool outputHeld() const { return false; }
    /// True while a held output is still being opened on its thread: `startOutput` would wait.
    virtual bool outputStillOpening() const { return false; }
    /// Opens a held output; each held voice sounds from where it stands. An output that cannot
    /// be opened is logged, and the voices go on silently as on the null device.
    virtual void startOutput() {}

    /// Every sounding voice, in voice order.
    std::vector<VoiceInfo> voices() const;
    /// The listener gain as the backend holds it; `listenerGain()` unless something is wrong.
    virtual float backendListenerGain() const = 0;
    int oneShotVoiceCount() const { return oneShotVoices_; }

protected:
    using ClipId = int;

    /// What a backend is told when a voice starts; gain already includes the mixer.
    struct VoiceStart {
        ClipId clip = 0;
        const ClipInfo* info = nullptr;
        double offset = 0;
        float gain = 0;
        float pitch = 1;
        bool loop = false;
        // For backends that record what was played.
        float volume = 0;
        AudioGroup group = AudioGroup::Se;
        bool oneShot = false;
    };

    /// `voiceCount` fixed voices, numbered 0..voiceCount-1 in the backend calls below.
    AudioDevice(const AudioDeviceConfig& config, int voiceCount);

    Log& log() const { return *log_; }

    // The backend. Voice numbers are always in range; a voice is stopped before it restarts.
    virtual bool startVoice(int voice, const VoiceStart& start) = 0;
    virtual void stopVoice(int voice) = 0;
    virtual bool voicePlaying(int voice) const = 0;
    virtual double voicePosition(int voice) const = 0;
    virtual void setVoicePosition(int voice, double seconds) = 0;
    virtual void setVoiceGain(int voice, float gain) = 0;
    virtual void setVoicePitch(int voice, float pitch) = 0;
    virtual void setVoiceLoop(int voice, bool loop) = 0;
    virtual float voiceGain(int voice) const = 0;
    virtual float voicePitch(int voice) const = 0;
    virtual bool voiceLoops(int voice) const = 0;
    /// The world's clock moved on by `seconds` since the last update.
    virtual void advance(double /*seconds*/) {}
    /// Once an update: streamed voices decode what their queues need.
    virtual void pump() {}
    /// Stops or restarts the whole output, keeping every voice's state and position.
    virtual void pauseOutput(bool /*paused*/) {}

private:
    struct Voice {
        bool busy = false;
        bool oneShot = false;
        std::uint32_t generation = 0;
        std::uint64_t startSerial = 0;
        const void* owner = nullptr;
        ClipId clip = 0;
        AudioGroup group = AudioGroup::Se;
        float volume = 1;
        float pitch = 1;
    };

    const Voice* live(VoiceHandle handle) const;
    int freeVoice(int first, int last);
    int loadClip(const AudioClip& clip);
    VoiceHandle start(int voice, ClipId clip, const VoiceRequest& request, bool oneShot);
    void release(int voice);
    void applyGains();

    Log* log_;
    std::filesystem::path resources_;
    AudioMixer mixer_;
    std::deque<ClipInfo> clips_;
    std::map<std::string, int, std::less<>> clipIds_;  // -1: could not be loaded
    std::vector<Voice> voices_;
    int oneShotVoices_ = 0;
    std::uint64_t nextSerial_ = 1;
    double lastWorldTime_ = 0;
    bool paused_ = false;
};

/// The ranges a source's settings are held to: volume 0..1 (NaN: 0), pitch 0..10 (NaN: 1;
/// no reverse play).
float clampVolume(float volume);
float clampPitch(float pitch);

/// The null device: plays nothing, keeps every voice's state and play position.
std::unique_ptr<AudioDevice> makeNullAudioDevice(const AudioDeviceConfig& config);
/// OpenAL Soft on the system's default output (`ALSOFT_DRIVERS=null` for a silent one); when
/// no device can be opened, logs why and returns the null device (with `OutputStart::Later`
/// or `Meanwhile`, nothing is waited for here: see `AudioDevice::startOutput`).
std::unique_ptr<AudioDevice> openAudioDevice(const AudioDeviceConfig& config);
/// OpenAL Soft mixing offline into `mixFile` (stereo 32-bit float WAV, 44.1 kHz) instead of a
/// sound card, as much each update as the world's clock moved on: a run's whole sound as a
/// player hears it, to be measured. None, with the reason logged, when it cannot be made.
std::unique_ptr<AudioDevice> openOfflineMixDevice(const AudioDeviceConfig& config,
                                                  const std::filesystem::path& mixFile);

}  // namespace platform
