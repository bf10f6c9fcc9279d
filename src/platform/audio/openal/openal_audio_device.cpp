#include "platform/audio/openal/openal_audio_device.h"

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/audio/clip_stream.h"
#include "platform/audio/kept_clip_stream.h"
#include "platform/audio/master_limiter.h"
#include "platform/audio/openal/openal_extensions.h"
#include "platform/audio/openal/openal_stream.h"
#include "platform/audio/openal/openal_web_master.h"
#include "platform/audio/silent_voices.h"
#include "platform/audio/wav_writer.h"
#include "platform/log/log.h"
#ifdef __EMSCRIPTEN__
#include "platform/audio/web/worklet_stream.h"
#endif

namespace platform {
namespace {

// Longer clips (the music, the rain's loop) are streamed per voice; shorter ones are decoded
// once and shared. Decoding a clip whole holds up the frame that first plays it: 10 s of Opus
// took 45-80 ms, in the frame that starts the battle.
constexpr double kStreamedAbove = 2;

std::string alErrorText(ALenum error) {
    const ALchar* text = alGetString(error);
    return text ? text : "OpenAL error " + std::to_string(error);
}

#ifdef __EMSCRIPTEN__
// On the web the streamed voices are decoded and played off the main thread, in the page's
// music worker and audio worklet; the web's OpenAL would decode and queue them in the frame. The
// worklet is on OpenAL's audio context, so pausing the device (suspending it) holds them too.
using StreamedVoice = WorkletStream;
#else
using StreamedVoice = OpenAlStream;
#endif

// The offline mix's rate: the one the music is made at (Opus plays at 48 kHz) and the live
// output asks for first, so that the music is mixed sample for sample, where OpenAL's resampler
// would take a dB off its highs at 10 kHz.
constexpr int kMixRate = 48000;

/// Where a loopback device's mix goes once our master stage has limited it: a live output
/// that asks for it on its own thread, or a WAV file written as the world's clock moves on.
struct MasteredMix {
    LPALCRENDERSAMPLESSOFT render = nullptr;
    int sampleRate = kMixRate;
    std::unique_ptr<AudioOutput> output;
    std::unique_ptr<WavWriter> file;
};

/// The device, its context and the sources made for it, released in reverse order.
struct OpenAlHandles {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> sources;

    OpenAlHandles() = default;
    OpenAlHandles(const OpenAlHandles&) = delete;
    OpenAlHandles& operator=(const OpenAlHandles&) = delete;
    OpenAlHandles(OpenAlHandles&& other) noexcept
        : device(std::exchange(other.device, nullptr)),
          context(std::exchange(other.context, nullptr)),
          sources(std::move(other.sources)) {}
    OpenAlHandles& operator=(OpenAlHandles&& other) noexcept {
        std::swap(device, other.device);
        std::swap(context, other.context);
        std::swap(sources, other.sources);
        return *this;
    }

    ~OpenAlHandles() {
        if (!sources.empty()) {
            alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
        }
        if (context) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) {
            alcCloseDevice(device);
        }
    }
};

/// An opened output: the device with its context and sources, and where its mix goes.
struct OpenedOutput {
    OpenAlHandles al;
    std::optional<MasteredMix> mix;
    AudioOutputInfo info;
};

Result<OpenedOutput> openOpenAl(const std::filesystem::path& mixFile, int leastSources, Log& log);

/// An output opened on a thread of its own, and the lines it would have logged: the game's log
/// belongs to the main thread, which says them once it takes the output up.
struct OutputOpening {
    Result<OpenedOutput> opened;
    std::vector<std::string> lines;
};

/// Begins opening the output on a thread; none (not valid) where no thread can be started.
std::future<OutputOpening> openMeanwhile(int leastSources) {
    try {
        return std::async(std::launch::async, [leastSources] {
            Log log;
            auto lines = std::make_shared<MemoryLogSink>();
            log.addSink(lines);
            Result<OpenedOutput> opened = openOpenAl({}, leastSources, log);
#ifndef __EMSCRIPTEN__
            releaseSdlThreadState();  // (the web's output is not SDL's)
#endif
            return OutputOpening{std::move(opened), lines->lines()};
        });
    } catch (const std::system_error&) {
        return {};
    }
}

class OpenAlAudioDevice final : public AudioDevice {
public:
    OpenAlAudioDevice(const AudioDeviceConfig& config, OpenedOutput output)
        : AudioDevice(config, static_cast<int>(output.al.sources.size())) {
        attach(std::move(output));
    }

    /// Held until `startOutput`: every voice is silent and stands still. With `opening`, the
    /// output is being opened meanwhile, and no OpenAL call is made here until it is taken up.
    OpenAlAudioDevice(const AudioDeviceConfig& config, std::future<OutputOpening> opening)
        : AudioDevice(config, kMaxVoices),
          silent_(std::in_place, kMaxVoices),
          heldStarts_(static_cast<std::size_t>(kMaxVoices)),
          info_{"not opened yet", 0, 0, -1},
          opening_(std::move(opening)) {}

    ~OpenAlAudioDevice() override {
        if (mix_) {
            mix_->output.reset();  // no render after this
        }
        streams_.clear();
        for (ALuint source : al_.sources) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
        for (ALuint buffer : buffers_) {
            if (buffer != 0) {
                alDeleteBuffers(1, &buffer);
            }
        }
    }

    std::string_view backendName() const override { return outputFailed_ ? "null" : "openal"; }

    AudioOutputInfo outputInfo() const override { return info_; }

    float backendListenerGain() const override {
        if (silent_) {
            return listenerGain();
        }
        ALfloat gain = 0;
        alGetListenerf(AL_GAIN, &gain);
        return gain;
    }

    bool outputHeld() const override { return silent_ && !outputFailed_; }

    bool outputStillOpening() const override {
        return opening_.valid() &&
               opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    }

    void startOutput() override {
        if (!outputHeld()) {
            return;
        }
        Result<OpenedOutput> opened = openHeldOutput();
        if (!opened) {
            log().error("audio: " + opened.error() +
                        "; sounds will not be heard (null audio device)");
            outputFailed_ = true;
            info_ = {"none", 0, 0, -1};
            return;
        }
        SilentVoices held = std::move(*silent_);
        silent_.reset();
        attach(std::move(*opened));
        for (int voice = 0; voice < kMaxVoices; ++voice) {
            if (!held.playing(voice)) {
                continue;
            }
            VoiceStart start = *heldStarts_[static_cast<std::size_t>(voice)];
            start.offset = held.position(voice);
            start.gain = held.gain(voice);
            start.pitch = held.pitch(voice);
            start.loop = held.loops(voice);
            startVoice(voice, start);  // one that fails is found not playing and freed
        }
        heldStarts_.clear();
        if (paused()) {
            pauseOutput(true);
        }
    }

private:
    Result<OpenedOutput> openHeldOutput() {
        if (!opening_.valid()) {
            return openOpenAl({}, kMaxVoices, log());
        }
        OutputOpening done = opening_.get();
        for (const std::string& line : done.lines) {
            log().info(line);
        }
        return std::move(done.opened);
    }

    void attach(OpenedOutput output) {
        al_ = std::move(output.al);
        streams_ = std::vector<StreamedVoice>(al_.sources.size());
        mix_ = std::move(output.mix);
        info_ = std::move(output.info);
        devicePause_ = devicePauseFunction("alcDevicePauseSOFT");
        deviceResume_ = devicePauseFunction("alcDeviceResumeSOFT");
        if (mix_) {
            master_.emplace(mix_->sampleRate, 2);
            info_.masterLatencyFrames = master_->latencyFrames();
            if (mix_->output) {
                mix_->output->start([this](std::span<float> stereo) { renderMastered(stereo); });
            }
        }
    }

    ALuint source(int voice) const { return al_.sources[static_cast<std::size_t>(voice)]; }

    static bool streamed(const ClipInfo& info) { return info.length() > kStreamedAbove; }

    /// The whole clip in one buffer, decoded the first time it is played; 0 when it cannot be.
    ALuint bufferOf(ClipId id, const ClipInfo& info) {
        if (static_cast<std::size_t>(id) >= buffers_.size()) {
            buffers_.resize(static_cast<std::size_t>(id) + 1, 0);
        }
        ALuint& buffer = buffers_[static_cast<std::size_t>(id)];
        if (buffer != 0) {
            return buffer;
        }
        auto stream = openClipStream(info.file);
        if (!stream) {
            log().error("audio clip \"" + info.path + "\": " + stream.error());
            return 0;
        }
        auto decoded = decodeRest(**stream);
        if (!decoded) {
            log().error("audio clip \"" + info.path + "\": " + info.file.string() + ": " +
                        decoded.error());
            return 0;
        }
        alGetError();
        alGenBuffers(1, &buffer);
        if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
            log().error("audio clip \"" + info.path +
                        "\": no OpenAL buffer: " + alErrorText(error));
            buffer = 0;
            return 0;
        }
        alBufferData(buffer, decoded->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     decoded->samples.data(),
                     static_cast<ALsizei>(decoded->samples.size() * sizeof(std::int16_t)),
                     decoded->sampleRate);
        if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            buffer = 0;
            log().error("audio clip \"" + info.path +
                        "\": OpenAL refused its samples: " + alErrorText(error));
        }
        return buffer;
    }

#ifndef __EMSCRIPTEN__
    /// A stream of the clip, read from what earlier streams of it decoded when it is short.
    Result<std::unique_ptr<ClipStream>> streamOf(ClipId id, const ClipInfo& info) {
        // A short clip keeps what it decoded, so that a loop is decoded once, not on every pass
        // for as long as it plays.
        constexpr double kKeptUpTo = 10;
        if (info.length() > kKeptUpTo) {
            return openClipStream(info.file);
        }
        if (static_cast<std::size_t>(id) >= kept_.size()) {
            kept_.resize(static_cast<std::size_t>(id) + 1);
        }
        std::shared_ptr<KeptClip>& kept = kept_[static_cast<std::size_t>(id)];
        std::unique_ptr<ClipStream> in;
        if (!kept || !kept->whole()) {
            auto opened = openClipStream(info.file);
            if (!opened) {
                return opened;
            }
            in = std::move(*opened);
        }
        if (!kept) {
            kept = std::make_shared<KeptClip>(in->format());
        }
        return std::unique_ptr<ClipStream>(std::make_unique<KeptClipStream>(kept, std::move(in)));
    }
#endif

    bool startStream(int voice, const VoiceStart& start) {
        StreamedVoice& stream = streams_[static_cast<std::size_t>(voice)];
        const auto frame = static_cast<std::int64_t>(start.offset * start.info->sampleRate);
#ifdef __EMSCRIPTEN__
        Result<void> started =
            stream.start(voice, *start.info, frame, start.loop, start.gain, start.pitch);
#else
        auto in = streamOf(start.clip, *start.info);
        if (!in) {
            log().error("audio clip \"" + start.info->path + "\" not played: " + in.error());
            return false;
        }
        const ALuint s = source(voice);
        alSourcef(s, AL_GAIN, start.gain);
        alSourcef(s, AL_PITCH, start.pitch);
        Result<void> started = stream.start(s, std::move(*in), frame, start.loop);
#endif
        if (!started) {
            log().error("audio clip \"" + start.info->path + "\" not played: " + started.error());
        }
        return started.ok();
    }

    bool startVoice(int voice, const VoiceStart& start) override {
        if (silent_) {
            silent_->start(voice, start.offset, start.info->length(), start.gain, start.pitch,
                           start.loop);
            if (!heldStarts_.empty()) {
                heldStarts_[static_cast<std::size_t>(voice)] = start;
            }
            return true;
        }
        const ALuint s = source(voice);
        alSourceStop(s);
        streams_[static_cast<std::size_t>(voice)].stop();
        if (streamed(*start.info)) {
            return startStream(voice, start);
        }
        const ALuint buffer = bufferOf(start.clip, *start.info);
        if (buffer == 0) {
            return false;
        }
        alGetError();
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(s, AL_LOOPING, start.loop ? AL_TRUE : AL_FALSE);
        alSourcef(s, AL_GAIN, start.gain);
        alSourcef(s, AL_PITCH, start.pitch);
        // Set before play, the offset is where playback begins.
        alSourcef(s, AL_SEC_OFFSET, static_cast<ALfloat>(start.offset));
        alSourcePlay(s);
        if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
            log().error("audio clip \"" + start.info->path +
                        "\" not played: " + alErrorText(error));
            alSourceStop(s);
            return false;
        }
        return true;
    }

    StreamedVoice* stream(int voice) {
        StreamedVoice& s = streams_[static_cast<std::size_t>(voice)];
        return s.active() ? &s : nullptr;
    }
    const StreamedVoice* stream(int voice) const {
        const StreamedVoice& s = streams_[static_cast<std::size_t>(voice)];
        return s.active() ? &s : nullptr;
    }

    /// The loopback device's next stretch of mix, through the master stage.
    void renderMastered(std::span<float> stereo) {
        mix_->render(al_.device, stereo.data(), static_cast<ALCsizei>(stereo.size() / 2));
        master_->process(stereo);
    }

    // The offline mix moves on with the world's clock, a frame at a time; a live output asks
    // for the mix by itself.
    void advance(double seconds) override {
        if (silent_) {
            if (outputFailed_) {
                silent_->advance(seconds);
            }
            return;
        }
        if (!mix_ || !mix_->file) {
            return;
        }
        owedFrames_ += seconds * mix_->sampleRate;
        const auto frames = static_cast<std::size_t>(std::floor(owedFrames_));
        if (frames == 0) {
            return;
        }
        owedFrames_ -= static_cast<double>(frames);
        mixBuffer_.resize(frames * 2);
        renderMastered(mixBuffer_);
        mix_->file->write(mixBuffer_);
    }

#ifndef __EMSCRIPTEN__
    // (The web's streamed voices keep themselves fed.)
    void pump() override {
        if (silent_) {
            return;
        }
        for (std::size_t i = 0; i < streams_.size(); ++i) {
            if (Result<void> pumped = streams_[i].pump(); !pumped) {
                log().error("audio: a streamed clip stopped: " + pumped.error());
            }
        }
    }
#endif

    void stopVoice(int voice) override {
        if (silent_) {
            silent_->stop(voice);
            return;
        }
        alSourceStop(source(voice));
        streams_[static_cast<std::size_t>(voice)].stop();
    }

    bool voicePlaying(int voice) const override {
        if (silent_) {
            return silent_->playing(voice);
        }
        if (const StreamedVoice* s = stream(voice)) {
            return s->playing();
        }
        ALint state = AL_STOPPED;
        alGetSourcei(source(voice), AL_SOURCE_STATE, &state);
        return state == AL_PLAYING || state == AL_PAUSED;
    }

    double voicePosition(int voice) const override {
        if (silent_) {
            return silent_->position(voice);
        }
        if (const StreamedVoice* s = stream(voice)) {
            return s->position();
        }
        ALfloat seconds = 0;
        alGetSourcef(source(voice), AL_SEC_OFFSET, &seconds);
        return seconds;
    }

    void setVoicePosition(int voice, double seconds) override {
        if (silent_) {
            silent_->setPosition(voice, seconds);
            return;
        }
        if (StreamedVoice* s = stream(voice)) {
            const auto frame = static_cast<std::int64_t>(seconds * s->sampleRate());
            if (Result<void> sought = s->seek(frame); !sought) {
                log().error("audio: a streamed clip cannot move: " + sought.error());
                stopVoice(voice);
            }
            return;
        }
        alSourcef(source(voice), AL_SEC_OFFSET, static_cast<ALfloat>(seconds));
    }
    void setVoiceGain(int voice, float gain) override {
        if (silent_) {
            silent_->setGain(voice, gain);
            return;
        }
        if (StreamedVoice* s = stream(voice)) {
            s->setGain(gain);
            return;
        }
        alSourcef(source(voice), AL_GAIN, gain);
    }
    void setVoicePitch(int voice, float pitch) override {
        if (silent_) {
            silent_->setPitch(voice, pitch);
            return;
        }
        if (StreamedVoice* s = stream(voice)) {
            s->setPitch(pitch);
            return;
        }
        alSourcef(source(voice), AL_PITCH, pitch);
    }
    void setVoiceLoop(int voice, bool loop) override {
        if (silent_) {
            silent_->setLoop(voice, loop);
            return;
        }
        if (StreamedVoice* s = stream(voice)) {
            s->setLoop(loop);
            return;
        }
        alSourcei(source(voice), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }

    void pauseOutput(bool paused) override {
        if (silent_) {
            return;  // nothing moves while held; a failed output moves only while not paused
        }
        if (mix_ && mix_->output) {
            mix_->output->setPaused(paused);  // nothing is rendered, so nothing moves
            return;
        }
        // Pausing the device keeps every source's state; without the extension the playing
        // sources are paused one by one and only those are started again.
        if (devicePause_ && deviceResume_) {
            (paused ? devicePause_ : deviceResume_)(al_.device);
            return;
        }
        if (paused) {
            heldSources_.clear();
            for (ALuint s : al_.sources) {
                ALint state = AL_STOPPED;
                alGetSourcei(s, AL_SOURCE_STATE, &state);
                if (state == AL_PLAYING) {
                    heldSources_.push_back(s);
                }
            }
            if (!heldSources_.empty()) {
                alSourcePausev(static_cast<ALsizei>(heldSources_.size()), heldSources_.data());
            }
        } else if (!heldSources_.empty()) {
            alSourcePlayv(static_cast<ALsizei>(heldSources_.size()), heldSources_.data());
            heldSources_.clear();
        }
    }

    float voiceGain(int voice) const override {
        if (silent_) {
            return silent_->gain(voice);
        }
        if (const StreamedVoice* s = stream(voice)) {
            return s->gain();
        }
        ALfloat gain = 0;
        alGetSourcef(source(voice), AL_GAIN, &gain);
        return gain;
    }
    float voicePitch(int voice) const override {
        if (silent_) {
            return silent_->pitch(voice);
        }
        if (const StreamedVoice* s = stream(voice)) {
            return s->pitch();
        }
        ALfloat pitch = 0;
        alGetSourcef(source(voice), AL_PITCH, &pitch);
        return pitch;
    }
    bool voiceLoops(int voice) const override {
        if (silent_) {
            return silent_->loops(voice);
        }
        if (const StreamedVoice* s = stream(voice)) {
            return s->loops();
        }
        ALint loop = AL_FALSE;
        alGetSourcei(source(voice), AL_LOOPING, &loop);
        return loop == AL_TRUE;
    }

    using DevicePauseFunction = void(ALC_APIENTRY*)(ALCdevice*);
    DevicePauseFunction devicePauseFunction(const char* name) const {
        if (alcIsExtensionPresent(al_.device, "ALC_SOFT_pause_device") != ALC_TRUE) {
            return nullptr;
        }
        return reinterpret_cast<DevicePauseFunction>(alcGetProcAddress(al_.device, name));
    }

    OpenAlHandles al_;
    // While the output is held (and after it failed to open): what the voices would be doing.
    std::optional<SilentVoices> silent_;
    std::vector<std::optional<VoiceStart>> heldStarts_;  // by voice, while held
    bool outputFailed_ = false;
    std::vector<ALuint> buffers_;  // by clip id; 0 until first played
#ifndef __EMSCRIPTEN__
    std::vector<std::shared_ptr<KeptClip>> kept_;  // by clip id, for short streamed clips
#endif
    std::vector<StreamedVoice> streams_;  // by voice
    DevicePauseFunction devicePause_ = nullptr;
    DevicePauseFunction deviceResume_ = nullptr;
    std::vector<ALuint> heldSources_;
    std::optional<MasteredMix> mix_;
    std::optional<MasterLimiter> master_;  // used on the output's thread only
    AudioOutputInfo info_;
    double owedFrames_ = 0;
    std::vector<float> mixBuffer_;
    // Last: a device dropped while its output is still opening waits for it, then closes it.
    std::future<OutputOpening> opening_;
};

template <class F>
F alcFunction(ALCdevice* device, const char* name) {
    return reinterpret_cast<F>(alcGetProcAddress(device, name));
}

/// A loopback device rendering stereo float at `sampleRate`, for our master stage.
std::optional<MasteredMix> openLoopback(OpenAlHandles& al, int sampleRate, std::string& whyNot) {
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
        whyNot = "OpenAL cannot render by itself (no ALC_SOFT_loopback)";
        return std::nullopt;
    }
    const auto open =
        alcFunction<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    const auto supported =
        alcFunction<LPALCISRENDERFORMATSUPPORTEDSOFT>(nullptr, "alcIsRenderFormatSupportedSOFT");
    MasteredMix mix;
    mix.render = alcFunction<LPALCRENDERSAMPLESSOFT>(nullptr, "alcRenderSamplesSOFT");
    mix.sampleRate = sampleRate;
    al.device = open ? open(nullptr) : nullptr;
    if (!al.device || !mix.render || !supported) {
        whyNot = "no OpenAL loopback device could be opened";
        return std::nullopt;
    }
    if (supported(al.device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE) {
        whyNot = "OpenAL cannot render stereo float at " + std::to_string(sampleRate) + " Hz";
        return std::nullopt;
    }
    return mix;
}

/// Context attributes. With our master stage after it, the loopback mix is rendered as it is,
/// in its format; straight to a device, the implementation's own limiter is asked for
/// wherever it has one, so that raised groups and many voices are turned down instead of
/// clipped.
std::vector<ALCint> contextAttributes(ALCdevice* device, const MasteredMix* mix) {
    std::vector<ALCint> attributes;
    if (mix) {
        attributes.insert(attributes.end(),
                          {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                           ALC_FLOAT_SOFT, ALC_FREQUENCY, mix->sampleRate});
    }
#ifdef __EMSCRIPTEN__
    // The page's audio context runs at the music's rate, so that the worklet plays it sample for
    // sample; the browser resamples the whole mix to the speakers', as its own resampler does well.
    attributes.insert(attributes.end(), {ALC_FREQUENCY, kMixRate});
#endif
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter") == ALC_TRUE) {
        attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, mix ? ALC_FALSE : ALC_TRUE});
    }
    attributes.push_back(0);
    return attributes;
}

/// The device and where its mix goes: into `mixFile` when one is given; otherwise through our
/// master stage into the platform's output where it can, else OpenAL's own output.
Result<std::optional<MasteredMix>> openOutput(OpenAlHandles& al,
                                              const std::filesystem::path& mixFile,
                                              AudioOutputInfo& info, [[maybe_unused]] Log& log) {
    std::string whyNot;
    if (!mixFile.empty()) {
        auto mix = openLoopback(al, kMixRate, whyNot);
        if (!mix) {
            return Error{whyNot};
        }
        mix->file = std::make_unique<WavWriter>(mixFile, 2, kMixRate);
        if (!mix->file->ok()) {
            return Error{"cannot write the mix to " + mixFile.string()};
        }
        info = {"offline mix", kMixRate, 0, -1};
        return mix;
    }
#ifndef __EMSCRIPTEN__
    // (On the web OpenAL plays through the page's audio graph, which has no loopback.)
    {
        if (auto output = openSdlAudioOutput(whyNot)) {
            if (auto mix = openLoopback(al, output->sampleRate(), whyNot)) {
                info = {"SDL " + output->driver(), output->sampleRate(), output->bufferFrames(),
                        -1};
                mix->output = std::move(output);
                return mix;
            }
            if (al.device) {
                alcCloseDevice(al.device);
                al.device = nullptr;
            }
        }
        log.info("audio: " + whyNot + "; OpenAL plays on the device with its own limiter");
    }
#endif
    al.device = alcOpenDevice(nullptr);
    if (!al.device) {
        return Error{"no OpenAL output device could be opened"};
    }
    info = {"OpenAL device", 0, 0, -1};
    return std::optional<MasteredMix>{};
}

Result<OpenedOutput> openOpenAl(const std::filesystem::path& mixFile, int leastSources, Log& log) {
    OpenedOutput opened;
    OpenAlHandles& al = opened.al;
    auto output = openOutput(al, mixFile, opened.info, log);
    if (!output) {
        return Error{output.error()};
    }
    opened.mix = std::move(*output);
    const std::vector<ALCint> attributes =
        contextAttributes(al.device, opened.mix ? &*opened.mix : nullptr);
    al.context = alcCreateContext(al.device, attributes.data());
    if (!al.context || alcMakeContextCurrent(al.context) != ALC_TRUE) {
        return Error{"no OpenAL context could be made on the output device"};
    }
    if (!opened.mix && installWebMaster()) {
        opened.info.masterLatencyFrames = 0;
    }
    alGetError();
    for (int i = 0; i < AudioDevice::kMaxVoices; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            break;
        }
        al.sources.push_back(source);
        // A 2D game: every source sits on the listener, unattenuated and unpanned.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    }
    if (al.sources.size() < static_cast<std::size_t>(leastSources)) {
        return Error{"OpenAL gave too few sources (" + std::to_string(al.sources.size()) + ")"};
    }
    alListenerf(AL_GAIN, listenerGain());
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        return Error{"OpenAL refused the listener gain: " + alErrorText(error)};
    }
    return opened;
}

}  // namespace

std::unique_ptr<AudioDevice> openOpenAlAudioDevice(const AudioDeviceConfig& config,
                                                   std::string& whyNot,
                                                   const std::filesystem::path& mixFile) {
    if (config.start != OutputStart::Now && mixFile.empty()) {
        std::future<OutputOpening> opening;
        if (config.start == OutputStart::Meanwhile) {
            opening = openMeanwhile(AudioDevice::kMaxVoices);
        }
        return std::make_unique<OpenAlAudioDevice>(config, std::move(opening));
    }
    Result<OpenedOutput> opened = openOpenAl(mixFile, 2, config.log);
    if (!opened) {
        whyNot = opened.error();
        return nullptr;
    }
    return std::make_unique<OpenAlAudioDevice>(config, std::move(*opened));
}

}  // namespace platform
