#include <stdlib.h>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/audio/audio_fixture.h"
#include "platform/audio/master_limiter.h"

namespace platform::audio_test {
namespace {

// OpenAL Soft reads its driver list once per process, when the first device opens: every test
// here sets it first. CTest runs each test in a process of its own. SDL's silent output keeps
// time like a sound card.
std::unique_ptr<AudioDevice> openWithDrivers(const char* drivers, const AudioDeviceConfig& config,
                                             const char* sdlDriver = "dummy") {
    ::setenv("ALSOFT_DRIVERS", drivers, 1);
    ::setenv("SDL_AUDIODRIVER", sdlDriver, 1);
    return openAudioDevice(config);
}

TEST(OpenAlAudio, PlaysGeneratedClipsOnTheSilentDriver) {
    TempContent content;
    content.addWav("Music/Se/Beep", 0.25);
    content.addWav("Music/Se/Wide", 0.1, 2);
    AudioWorld audio(content.root(), [](const AudioDeviceConfig& config) {
        return openWithDrivers("null", config);
    });
    ASSERT_EQ(audio.device().backendName(), "openal") << "fell back: " << [&] {
        std::string all;
        for (const std::string& line : audio.logged().lines()) {
            all += line + "\n";
        }
        return all;
    }();
    EXPECT_NEAR(audio.device().backendListenerGain(), 1.584893, 1e-4);

    ASSERT_TRUE(audio.device().mixer().setFloat("Se", -10));
    AudioSource& se = audio.addSource("Se(Clone)", "Music/Se/Beep");
    se.setVolume(0.5f);
    se.setPitch(1.5f);
    se.play();
    se.playOneShot(AudioClip("Music/Se/Wide"));
    ASSERT_TRUE(se.isPlaying());

    auto voices = audio.voicesOf(se);
    ASSERT_EQ(voices.size(), 2u);
    for (const VoiceInfo& v : voices) {
        SCOPED_TRACE(v.clipPath);
        // Read back from the OpenAL sources: 0.5 at -10 dB under the 4 dB headroom.
        EXPECT_NEAR(v.gain, 0.0997631, 1e-4);
        EXPECT_FLOAT_EQ(v.pitch, 1.5f);
        EXPECT_FALSE(v.loop);
    }
    ASSERT_TRUE(audio.device().mixer().setFloat("Se", 0));
    voices = audio.voicesOf(se);
    ASSERT_FALSE(voices.empty());
    EXPECT_NEAR(voices[0].gain, 0.315479, 1e-4) << "a mixer change reaches a sounding source";

    // The silent driver mixes in real time: the 0.25 s clip at pitch 1.5 ends within ~0.17 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool advanced = false;
    while (se.isPlaying() && std::chrono::steady_clock::now() < deadline) {
        advanced = advanced || se.time() > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        audio.stepFrames(1);
    }
    EXPECT_FALSE(se.isPlaying()) << "the clip should have played to its end";
    EXPECT_TRUE(advanced) << "the play position should have moved while it played";
    EXPECT_FLOAT_EQ(se.time(), 0);
    EXPECT_TRUE(audio.device().voices().empty());

    // Starting part-way through, looping, on a voice used before.
    se.setLoop(true);
    se.setTime(0.2f);
    se.play();
    ASSERT_TRUE(se.isPlaying());
    EXPECT_GE(se.time(), 0.19f);
    EXPECT_TRUE(audio.voicesOf(se).at(0).loop);
    se.stop();
    EXPECT_FALSE(se.isPlaying());
}

/// Pumps frames in real time until `done` holds or five seconds pass; whether it held.
template <class Done>
bool pumpUntil(AudioWorld& audio, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        audio.stepFrames(1);
    }
    return true;
}

TEST(OpenAlAudio, StreamsLongClipsWithSeeksAndSeamlessLoops) {
    TempContent content;
    content.addWav("Music/BGM/Long", 12);  // long enough to be streamed
    AudioWorld audio(content.root(), [](const AudioDeviceConfig& config) {
        return openWithDrivers("null", config);
    });
    ASSERT_EQ(audio.device().backendName(), "openal");
    AudioSource& bgm = audio.addSource("BGM(Clone)", "Music/BGM/Long", AudioGroup::Bgm);
    bgm.setLoop(true);
    bgm.setTime(11.8f);
    bgm.play();
    ASSERT_TRUE(bgm.isPlaying());
    EXPECT_NEAR(bgm.time(), 11.8f, 0.05f);
    ASSERT_EQ(audio.voicesOf(bgm).size(), 1u);
    EXPECT_TRUE(audio.voicesOf(bgm)[0].loop);

    // Through the loop point without stopping, and on from the start.
    EXPECT_TRUE(pumpUntil(audio, [&] { return bgm.time() > 0.1f && bgm.time() < 1; }))
        << "at " << bgm.time();
    EXPECT_TRUE(bgm.isPlaying());

    bgm.setTime(3);
    EXPECT_NEAR(bgm.time(), 3, 0.05f) << "a seek while playing";
    EXPECT_TRUE(pumpUntil(audio, [&] { return bgm.time() > 3.2f; }));

    // Not looping any more: it plays to its end, then stops and rewinds.
    bgm.setLoop(false);
    EXPECT_FALSE(audio.voicesOf(bgm).at(0).loop);
    bgm.setTime(11.85f);
    EXPECT_TRUE(pumpUntil(audio, [&] { return !bgm.isPlaying(); }));
    EXPECT_FLOAT_EQ(bgm.time(), 0);
    EXPECT_TRUE(audio.device().voices().empty());
    EXPECT_EQ(audio.linesContaining("audio"), 0u);
}

TEST(OpenAlAudio, FallsBackToTheNullDeviceWhenNoOutputOpens) {
    // Runs in a fresh process so that the driver list is read anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // At once, or when a held output is started (opened then, or on a thread meanwhile): the
    // voices go on silently either way, and what the opening logged is said once.
    for (const OutputStart start : {OutputStart::Now, OutputStart::Later, OutputStart::Meanwhile}) {
        EXPECT_EXIT(
            {
                TempContent content;
                content.addWav("Music/Se/Beep", 1);
                AudioWorld audio(content.root(), [start](const AudioDeviceConfig& config) {
                    AudioDeviceConfig asked = config;
                    asked.start = start;
                    return openWithDrivers("no-such-driver", asked, "no-such-driver");
                });
                AudioSource& se = audio.addSource("Se(Clone)", "Music/Se/Beep");
                se.play();
                if (start != OutputStart::Now) {
                    audio.stepFrames(30);
                    if (!audio.device().outputHeld() || se.time() != 0) {
                        std::exit(2);
                    }
                    audio.device().startOutput();
                }
                audio.stepFrames(30);
                const bool fellBack = audio.device().backendName() == "null" &&
                                      !audio.device().outputHeld() &&
                                      audio.linesContaining("null audio device") == 1 &&
                                      audio.linesContaining("SDL audio: ") == 1 && se.isPlaying() &&
                                      std::abs(se.time() - 0.5f) < 1e-3f;
                std::exit(fellBack ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

std::unique_ptr<AudioDevice> openHeld(const char* drivers, const AudioDeviceConfig& config,
                                      OutputStart start) {
    AudioDeviceConfig held = config;
    held.start = start;
    return openWithDrivers(drivers, held);
}

// A first frame shows before the output is open (a page's audio context is made after it; a
// window's sound card opens on a thread meanwhile): the voices started meanwhile wait where
// they were started, and sound from there once the output is taken up.
TEST(OpenAlAudio, AHeldOutputOpensWithItsVoicesWhereTheyStood) {
    for (const OutputStart start : {OutputStart::Later, OutputStart::Meanwhile}) {
        SCOPED_TRACE(start == OutputStart::Later ? "opened when started" : "opened meanwhile");
        TempContent content;
        content.addWav("Music/BGM/Long", 12);  // streamed
        content.addWav("Music/Se/Beep", 0.25);
        AudioWorld audio(content.root(), [start](const AudioDeviceConfig& config) {
            return openHeld("null", config, start);
        });
        AudioDevice& device = audio.device();
        ASSERT_TRUE(device.outputHeld());
        EXPECT_EQ(device.outputInfo().route, "not opened yet");
        AudioSource& bgm = audio.addSource("BGM(Clone)", "Music/BGM/Long", AudioGroup::Bgm);
        AudioSource& se = audio.addSource("Se(Clone)", "Music/Se/Beep");
        bgm.setLoop(true);
        bgm.setTime(3);
        bgm.play();
        se.play();
        bgm.setVolume(0.5f);
        audio.stepFrames(30);
        EXPECT_TRUE(bgm.isPlaying());
        EXPECT_TRUE(se.isPlaying()) << "a held clip does not run out";
        EXPECT_FLOAT_EQ(bgm.time(), 3) << "nothing moves before the output opens";
        // Open or not, nothing sounds before it is taken up.
        ASSERT_TRUE(pumpUntil(audio, [&] { return !device.outputStillOpening(); }));
        EXPECT_TRUE(device.outputHeld());
        EXPECT_EQ(device.outputInfo().route, "not opened yet");
        EXPECT_FLOAT_EQ(bgm.time(), 3);

        // Opened while paused (the page was hidden first): still held until resumed.
        device.setPaused(true);
        device.startOutput();
        EXPECT_FALSE(device.outputHeld());
        EXPECT_EQ(device.backendName(), "openal");
        EXPECT_NE(device.outputInfo().route, "not opened yet");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        audio.stepFrames(3);
        EXPECT_NEAR(bgm.time(), 3, 0.02f);
        ASSERT_EQ(audio.voicesOf(bgm).size(), 1u);
        const VoiceInfo music = audio.voicesOf(bgm)[0];
        EXPECT_TRUE(music.loop);
        EXPECT_NEAR(music.gain, sourceGain(0.5f, device.mixer().groupDb(AudioGroup::Bgm)), 1e-4)
            << "the volume set while held reaches the OpenAL source";

        device.setPaused(false);
        EXPECT_TRUE(pumpUntil(audio, [&] { return bgm.time() > 3.1f; })) << "at " << bgm.time();
        EXPECT_TRUE(pumpUntil(audio, [&] { return !se.isPlaying(); })) << "the effect plays out";
        EXPECT_TRUE(bgm.isPlaying());
        EXPECT_EQ(audio.linesContaining("audio"), 0u);
    }
}

TEST(OpenAlAudio, PausedOutputHoldsEveryVoiceWhereItStands) {
    TempContent content;
    content.addWav("Music/BGM/Loop", 2);
    AudioWorld audio(content.root(), [](const AudioDeviceConfig& config) {
        return openWithDrivers("null", config);
    });
    ASSERT_EQ(audio.device().backendName(), "openal");
    AudioSource& music = audio.addSource("BGM(Clone)", "Music/BGM/Loop");
    music.setLoop(true);
    music.play();
    const auto waitUntilMoved = [&](float from) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (music.time() <= from + 0.05f && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            audio.stepFrames(1);
        }
        return music.time() > from + 0.05f;
    };
    ASSERT_TRUE(waitUntilMoved(0)) << "the silent driver mixes in real time";

    audio.device().setPaused(true);
    const float heldAt = music.time();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    audio.stepFrames(3);
    EXPECT_TRUE(music.isPlaying()) << "a paused voice is not a finished one";
    EXPECT_NEAR(music.time(), heldAt, 0.02f);
    ASSERT_EQ(audio.device().voices().size(), 1u);

    audio.device().setPaused(false);
    EXPECT_TRUE(waitUntilMoved(heldAt)) << "it goes on from where it was held";
}

// Three loud tones at once with both groups raised to +4 dB sum to about four times full scale:
// the master stage holds every sample of the output under its ceiling, from the first on.
TEST(OpenAlAudio, TheOfflineMixIsRenderedWithTheWorldsClockAndLimitedUnderFullScale) {
    TempContent content;
    for (const char* clip : {"Music/Se/A", "Music/Se/B", "Music/Se/C"}) {
        ASSERT_TRUE(writeOgg(content.resource(clip, ".ogg"), 2, 48000, 1, 0.9f));
    }
    const fs::path mixFile = content.root() / "mix.wav";
    {
        AudioWorld audio(content.root(), [&](const AudioDeviceConfig& config) {
            return openOfflineMixDevice(config, mixFile);
        });
        ASSERT_EQ(audio.device().backendName(), "openal");
        EXPECT_GT(audio.device().outputInfo().masterLatencyFrames, 0);
        ASSERT_TRUE(audio.device().mixer().setFloat("Se", 4));
        for (const char* clip : {"Music/Se/A", "Music/Se/B", "Music/Se/C"}) {
            audio.addSource(clip, clip).play();
        }
        audio.stepFrames(90);  // 1.5 s
    }
    SF_INFO info;
    const std::vector<float> samples = readMix(mixFile, info);
    ASSERT_FALSE(samples.empty()) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_NEAR(double(info.frames), 1.5 * 48000, 2);
    float peak = 0;
    for (float s : samples) {
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_GT(peak, 0.85f) << "the tones are heard, held at the ceiling";
    EXPECT_LE(peak, kMasterCeiling);
}

// Live, the mix goes through our master stage into SDL's output; where that cannot open,
// OpenAL plays on its own device (with its own limiter) and the log says why.
TEST(OpenAlAudio, TheLiveMixGoesThroughTheMasterStageOrSaysWhyNot) {
    struct Case {
        const char* sdlDriver;
        std::string route;
        bool mastered;
        std::size_t linesAboutIt;
    };
    const Case cases[] = {
        {"dummy", "SDL dummy", true, 0},
        {"no-such-driver", "OpenAL device", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdlDriver);
        TempContent content;
        content.addWav("Music/Se/Beep", 1);
        AudioWorld audio(content.root(), [&](const AudioDeviceConfig& config) {
            return openWithDrivers("null", config, c.sdlDriver);
        });
        ASSERT_EQ(audio.device().backendName(), "openal");
        const AudioOutputInfo output = audio.device().outputInfo();
        EXPECT_EQ(output.route, c.route);
        EXPECT_EQ(output.masterLatencyFrames > 0, c.mastered);
        if (c.mastered) {
            EXPECT_GE(output.sampleRate, 8000);
            // What the master stage and the output add, in ms: an effect still starts with the tap.
            EXPECT_LE(
                1000.0 * (output.bufferFrames + output.masterLatencyFrames) / output.sampleRate,
                30.0);
        }
        EXPECT_EQ(audio.linesContaining("OpenAL plays on the device"), c.linesAboutIt);
        AudioSource& se = audio.addSource("Se(Clone)", "Music/Se/Beep");
        se.play();
        EXPECT_TRUE(pumpUntil(audio, [&] { return se.time() > 0.1f; })) << "it is heard";
    }
}

// The music is made at 48 kHz: mixed at that rate it is played sample for sample, where a
// resampler would take its highs down (OpenAL's linear one by a dB at 10 kHz).
TEST(OpenAlAudio, ClipsAt48kHzKeepTheirHighsInTheMix) {
    TempContent content;
    const int rate = 48000;
    const int hertz[] = {1000, 10000};
    double rms[2] = {};
    for (int tone = 0; tone < 2; ++tone) {
        SCOPED_TRACE(hertz[tone]);
        const std::string clip = "Music/Se/Tone" + std::to_string(hertz[tone]);
        {
            fs::create_directories(content.resource(clip).parent_path());
            SF_INFO info{};
            info.samplerate = rate;
            info.channels = 1;
            info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
            SNDFILE* out = sf_open(content.resource(clip).c_str(), SFM_WRITE, &info);
            ASSERT_TRUE(out) << sf_strerror(nullptr);
            std::vector<float> samples(rate);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                samples[i] = 0.3f * float(std::sin(2 * M_PI * hertz[tone] * double(i) / rate));
            }
            sf_writef_float(out, samples.data(), rate);
            sf_close(out);
        }
        const fs::path mixFile = content.root() / (clip.substr(9) + ".mix.wav");
        {
            AudioWorld audio(content.root(), [&](const AudioDeviceConfig& config) {
                return openOfflineMixDevice(config, mixFile);
            });
            audio.addSource(clip, clip).play();
            audio.stepFrames(30);  // 0.5 s
        }
        SF_INFO info;
        const std::vector<float> mix = readMix(mixFile, info);
        ASSERT_FALSE(mix.empty()) << sf_strerror(nullptr);
        double sum = 0;
        std::size_t count = 0;
        for (std::size_t i = mix.size() / 4; i < mix.size() * 3 / 4; ++i) {
            sum += double(mix[i]) * mix[i];
            ++count;
        }
        ASSERT_GT(count, 0u);
        rms[tone] = 10 * std::log10(sum / count);
    }
    EXPECT_GT(rms[0], -40) << "the tone is heard";
    EXPECT_NEAR(rms[1], rms[0], 0.1) << "dB at 10 kHz against 1 kHz";
}

}  // namespace
}  // namespace platform::audio_test
