#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/audio_components.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip_stream.h"
#include "platform/audio/wav_writer.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/store/progress_store.h"

namespace platform::audio_test {

namespace fs = std::filesystem;

inline constexpr float kFrame = 1.0f / 60.0f;

/// A clip stream that adds the frames each read decodes to `decoded`.
class CountedStream final : public ClipStream {
public:
    CountedStream(std::unique_ptr<ClipStream> in, std::int64_t& decoded)
        : ClipStream(in->format()), in_(std::move(in)), decoded_(decoded) {}

    Result<std::int64_t> read(std::int16_t* out, std::int64_t frames) override {
        Result<std::int64_t> read = in_->read(out, frames);
        decoded_ += read ? *read : 0;
        return read;
    }
    Result<std::int64_t> seek(std::int64_t frame) override { return in_->seek(frame); }

private:
    std::unique_ptr<ClipStream> in_;
    std::int64_t& decoded_;
};

/// The sample of the tone `writeWav` writes at `frame`.
inline std::int16_t wavSample(std::int64_t frame, int sampleRate = 8000) {
    const double t = double(frame) / sampleRate;
    return static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
}

/// A 16-bit PCM WAV of a 440 Hz tone, so that fixtures need no encoder.
inline void writeWav(const fs::path& file, double seconds, int sampleRate = 8000,
                     int channels = 1) {
    fs::create_directories(file.parent_path());
    const auto frames = static_cast<std::uint32_t>(std::lround(seconds * sampleRate));
    std::vector<std::int16_t> samples;
    samples.reserve(std::size_t{frames} * static_cast<std::size_t>(channels));
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::int16_t s = wavSample(i, sampleRate);
        for (int c = 0; c < channels; ++c) {
            samples.push_back(s);
        }
    }
    WavWriter(file, channels, sampleRate, WavSamples::Int16).write(std::span(samples));
}

/// An Ogg Vorbis file (Ogg Opus with SF_FORMAT_OPUS, at 48 kHz) of a slow sine at `amplitude`
/// (of full scale); false when libsndfile cannot write one.
inline bool writeOgg(const fs::path& file, double seconds, int sampleRate, int channels,
                     float amplitude, int codec = SF_FORMAT_VORBIS) {
    fs::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_OGG | codec;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out) {
        return false;
    }
    const auto frames = static_cast<sf_count_t>(std::lround(seconds * sampleRate));
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = amplitude * std::sin(float(i / static_cast<std::size_t>(channels)) * 0.05f);
    }
    const bool written = sf_writef_float(out, samples.data(), frames) == frames;
    sf_close(out);
    return written;
}

/// The samples of a float WAV the offline mix wrote, interleaved, with its format in `info`;
/// none when it cannot be read.
inline std::vector<float> readMix(const fs::path& file, SF_INFO& info) {
    info = SF_INFO{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    if (!in) {
        return {};
    }
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(in, samples.data(), info.frames);
    sf_close(in);
    return samples;
}

/// A content folder of its own, removed afterwards.
class TempContent {
public:
    TempContent() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        root_ =
            fs::path(testing::TempDir()) / ("zhuxi_audio_" + std::string(info->test_suite_name()) +
                                            "_" + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "resources");
    }
    ~TempContent() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    const fs::path& root() const { return root_; }
    /// The file of resource `path` with `extension`.
    fs::path resource(const std::string& path, const std::string& extension = ".wav") const {
        return root_ / "resources" / (path + extension);
    }
    void addWav(const std::string& path, double seconds, int channels = 1) const {
        writeWav(resource(path), seconds, 8000, channels);
    }

private:
    fs::path root_;
};

/// A real world with the audio components registered and a device set as its service;
/// frames are stepped the way the game loop does, world first, then the audio pump.
class AudioWorld {
public:
    template <class MakeDevice>
    explicit AudioWorld(const fs::path& content, MakeDevice makeDevice)
        : registry_(makeRegistry()),
          sink_(std::make_shared<MemoryLogSink>()),
          store_(makeMemoryStoreBackend()),
          device_(openDevice(content, makeDevice)),
          world_({registry_, log_, store_, random_}) {
        world_.setService<AudioDevice>(device_.get());
    }
    ~AudioWorld() { world_.setService<AudioDevice>(nullptr); }

    World& world() { return world_; }
    AudioDevice& device() { return *device_; }
    Log& log() { return log_; }
    const MemoryLogSink& logged() const { return *sink_; }
    const ComponentRegistry& registry() const { return registry_; }

    void stepFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            world_.step(kFrame);
            device_->update(world_);
        }
    }

    /// An object holding one source set up as scene data would leave it, before it is
    /// created (so that playOnAwake acts as it would at scene load).
    AudioSource& addSource(const std::string& name, const std::string& clip,
                           AudioGroup group = AudioGroup::Se, bool playOnAwake = false) {
        auto object = std::make_unique<SceneObject>(world_, name);
        auto& source = object->addComponent<AudioSource>();
        source.setClip(AudioClip(clip));
        source.setOutput(group);
        source.setPlayOnAwake(playOnAwake);
        world_.adopt(std::move(object));
        return source;
    }

    /// The sounding voices of `source` (its own clip and its one-shots).
    std::vector<VoiceInfo> voicesOf(const AudioSource& source) const {
        std::vector<VoiceInfo> out;
        for (VoiceInfo& v : device_->voices()) {
            if (v.owner == &source) {
                out.push_back(std::move(v));
            }
        }
        return out;
    }

    std::size_t linesContaining(const std::string& fragment) const {
        std::size_t n = 0;
        for (const std::string& line : sink_->lines()) {
            n += line.find(fragment) != std::string::npos ? 1 : 0;
        }
        return n;
    }

private:
    // The sink goes in first, so that lines written while the device opens are kept.
    template <class MakeDevice>
    std::unique_ptr<AudioDevice> openDevice(const fs::path& content, MakeDevice& makeDevice) {
        log_.addSink(sink_);
        return makeDevice(AudioDeviceConfig{content, log_});
    }

    static ComponentRegistry makeRegistry() {
        ComponentRegistry registry;
        registerAudioComponents(registry);
        return registry;
    }

    ComponentRegistry registry_;
    Log log_;
    std::shared_ptr<MemoryLogSink> sink_;
    ProgressStore store_;
    Random random_;
    std::unique_ptr<AudioDevice> device_;
    World world_;
};

}  // namespace platform::audio_test
