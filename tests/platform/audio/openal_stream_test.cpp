#include "platform/audio/openal/openal_stream.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/audio/audio_fixture.h"

namespace platform::audio_test {
namespace {

// Music is decoded an eighth of a second at a time, once that much has played: neither a
// buffer's worth in one frame nor a little in every frame; after a long frame the queue fills up
// again in larger steps. The offline mix, rendered with the world's clock, never runs dry.
TEST(OpenAlStream, MusicIsDecodedInEighthsOfASecondAndNeverRunsDry) {
    TempContent content;
    const fs::path clip = content.resource("Music/BGM/Long");
    constexpr int kRate = 48000;
    writeWav(clip, 20, kRate, 2);
    const fs::path mixFile = content.root() / "mix.wav";
    constexpr int kLongFrameAt = 150;
    constexpr float kLongFrame = 1.2f;
    std::vector<std::int64_t> perFrame;
    {
        AudioWorld audio(content.root(), [&](const AudioDeviceConfig& config) {
            return openOfflineMixDevice(config, mixFile);
        });
        ASSERT_EQ(audio.device().backendName(), "openal");
        ALuint source = 0;
        alGenSources(1, &source);
        ASSERT_EQ(alGetError(), AL_NO_ERROR);
        std::int64_t decoded = 0;
        {
            auto opened = openClipStream(clip);
            ASSERT_TRUE(opened) << opened.error();
            OpenAlStream stream;
            ASSERT_TRUE(stream.start(
                source, std::make_unique<CountedStream>(std::move(*opened), decoded), 0, false));
            for (int frame = 0; frame < 300; ++frame) {
                audio.world().step(frame == kLongFrameAt ? kLongFrame : kFrame);
                audio.device().update(audio.world());
                decoded = 0;
                Result<void> pumped = stream.pump();
                ASSERT_TRUE(pumped) << pumped.error();
                perFrame.push_back(decoded);
                ASSERT_TRUE(stream.playing());
            }
        }
        alDeleteSources(1, &source);
    }
    // Once the queue is full, and again once it has filled up after the long frame: an eighth
    // of a second plays in 7.5 frames.
    int steadyFrames = 0;
    int decodingFrames = 0;
    for (int frame = 60; frame < 300; ++frame) {
        if (frame < kLongFrameAt || frame > kLongFrameAt + 60) {
            EXPECT_LE(perFrame[std::size_t(frame)], kRate / 8) << "frame " << frame;
            ++steadyFrames;
            decodingFrames += perFrame[std::size_t(frame)] > 0 ? 1 : 0;
        }
    }
    EXPECT_GE(decodingFrames, steadyFrames / 9);
    EXPECT_LE(decodingFrames, steadyFrames / 6) << "a slice decoded in most frames";
    EXPECT_GE(
        *std::max_element(perFrame.begin() + kLongFrameAt, perFrame.begin() + kLongFrameAt + 3),
        kRate / 4)
        << "after a long frame the queue is topped up at once";

    SF_INFO info;
    const std::vector<float> mix = readMix(mixFile, info);
    ASSERT_FALSE(mix.empty()) << sf_strerror(nullptr);
    const double seconds = double(info.frames) / info.samplerate;
    EXPECT_NEAR(seconds, 299 * kFrame + kLongFrame, 0.02);
    // Every 20 ms of the mix after its first tenth of a second holds the tone (8000 of 32768).
    const auto block = std::size_t(info.samplerate / 50) * std::size_t(info.channels);
    for (std::size_t at = mix.size() / std::size_t(seconds * 10); at + block <= mix.size();
         at += block) {
        double sum = 0;
        for (std::size_t i = at; i < at + block; ++i) {
            sum += double(mix[i]) * mix[i];
        }
        ASSERT_GT(std::sqrt(sum / double(block)), 0.05)
            << "silence at " << double(at) / info.channels / info.samplerate << " s";
    }
}

}  // namespace
}  // namespace platform::audio_test
