#include "platform/audio/openal/openal_audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/audio/clip_decoder.h"
#include "platform/log/log.h"

namespace platform {
namespace {

std::string alErrorText(ALenum error) {
    const ALchar* text = alGetString(error);
    return text ? text : "OpenAL error " + std::to_string(error);
}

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

class OpenAlAudioDevice final : public AudioDevice {
public:
    OpenAlAudioDevice(const AudioDeviceConfig& config, OpenAlHandles handles)
        : AudioDevice(config, static_cast<int>(handles.sources.size())), al_(std::move(handles)) {}

    ~OpenAlAudioDevice() override {
        for (ALuint source : al_.sources) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
        if (!buffers_.empty()) {
            alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
        }
    }

    std::string_view backendName() const override { return "openal"; }

    float backendListenerGain() const override {
        ALfloat gain = 0;
        alGetListenerf(AL_GAIN, &gain);
        return gain;
    }

private:
    ALuint source(int voice) const { return al_.sources[static_cast<std::size_t>(voice)]; }

    bool uploadClip(ClipId id, const ClipInfo& info, const DecodedClip& samples) override {
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
            log().error("audio clip \"" + info.path +
                        "\": no OpenAL buffer: " + alErrorText(error));
            return false;
        }
        alBufferData(buffer, samples.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     samples.samples.data(),
                     static_cast<ALsizei>(samples.samples.size() * sizeof(std::int16_t)),
                     samples.sampleRate);
        if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            log().error("audio clip \"" + info.path +
                        "\": OpenAL refused its samples: " + alErrorText(error));
            return false;
        }
        buffers_.resize(static_cast<std::size_t>(id) + 1);
        buffers_[static_cast<std::size_t>(id)] = buffer;
        return true;
    }

    bool startVoice(int voice, const VoiceStart& start) override {
        const ALuint s = source(voice);
        alGetError();
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffers_[static_cast<std::size_t>(start.clip)]));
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

    void stopVoice(int voice) override { alSourceStop(source(voice)); }

    bool voicePlaying(int voice) const override {
        ALint state = AL_STOPPED;
        alGetSourcei(source(voice), AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    double voicePosition(int voice) const override {
        ALfloat seconds = 0;
        alGetSourcef(source(voice), AL_SEC_OFFSET, &seconds);
        return seconds;
    }

    void setVoicePosition(int voice, double seconds) override {
        alSourcef(source(voice), AL_SEC_OFFSET, static_cast<ALfloat>(seconds));
    }
    void setVoiceGain(int voice, float gain) override { alSourcef(source(voice), AL_GAIN, gain); }
    void setVoicePitch(int voice, float pitch) override {
        alSourcef(source(voice), AL_PITCH, pitch);
    }
    void setVoiceLoop(int voice, bool loop) override {
        alSourcei(source(voice), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }

    float voiceGain(int voice) const override {
        ALfloat gain = 0;
        alGetSourcef(source(voice), AL_GAIN, &gain);
        return gain;
    }
    float voicePitch(int voice) const override {
        ALfloat pitch = 0;
        alGetSourcef(source(voice), AL_PITCH, &pitch);
        return pitch;
    }
    bool voiceLoops(int voice) const override {
        ALint loop = AL_FALSE;
        alGetSourcei(source(voice), AL_LOOPING, &loop);
        return loop == AL_TRUE;
    }

    OpenAlHandles al_;
    std::vector<ALuint> buffers_;  // by clip id
};

}  // namespace

std::unique_ptr<AudioDevice> openOpenAlAudioDevice(const AudioDeviceConfig& config,
                                                   std::string& whyNot) {
    OpenAlHandles al;
    al.device = alcOpenDevice(nullptr);
    if (!al.device) {
        whyNot = "no OpenAL output device could be opened";
        return nullptr;
    }
    al.context = alcCreateContext(al.device, nullptr);
    if (!al.context || alcMakeContextCurrent(al.context) != ALC_TRUE) {
        whyNot = "no OpenAL context could be made on the output device";
        return nullptr;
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
    if (al.sources.size() < 2) {
        whyNot = "OpenAL gave too few sources (" + std::to_string(al.sources.size()) + ")";
        return nullptr;
    }
    alListenerf(AL_GAIN, listenerGain());
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        whyNot = "OpenAL refused the listener gain: " + alErrorText(error);
        return nullptr;
    }
    return std::make_unique<OpenAlAudioDevice>(config, std::move(al));
}

}  // namespace platform
