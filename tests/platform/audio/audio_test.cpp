/*
 * Runs audio sources against devices that make no sound and checks position, gain, pitch, looping,
 * one-shots, clip lookup and scene loading. Tests write clips into a temporary content folder, add
 * sources to a real world, and step frames of 1/60 s, so elapsed time is counted in frames rather
 * than taken from a clock. Settings travel from the source through the device to a voice, and the
 * tests read them back as voice snapshots, start records or log lines. A clip file has to be
 * written before it is assigned or looked up, because a missing one is reported at assignment.
 */
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/audio_fixture.h"
#include "platform/audio/null/null_audio_device.h"
#include "platform/audio/silent_voices.h"
#include "platform/content/content_loader.h"

namespace platform::audio_test {
namespace {

// Seconds of slack for positions summed from many float steps. One frame at pitch 1 is about
// 0.0167 s, so a single frame too many or too few still fails.
constexpr double kTolerance = 1e-3;

// Passed to AudioWorld as its device factory, which is why the downcast in the fixture's device()
// holds.
std::unique_ptr<AudioDevice> nullDevice(const AudioDeviceConfig& config) {
    return std::make_unique<NullAudioDevice>(config);
}

// The test framework builds a new fixture for each test, so mixer levels, voices, start records
// and log counts begin afresh and counts such as "one line" can be exact.
class NullAudio : public testing::Test {
protected:
    NullAudioDevice& device() { return static_cast<NullAudioDevice&>(audio.device()); }

    // Must stay declared before `audio`, which takes its root while being constructed. Destruction
    // runs in reverse, so the device is gone before the folder is removed.
    TempContent content;
    AudioWorld audio{content.root(), nullDevice};
};

// Play position ---------------------------------------------------------------------------------

TEST_F(NullAudio, PlayPositionAdvancesWithWorldTimeTimesPitchFromWhereItWasSet) {
    // At 61 s the clip is long enough that the case starting at 58 s does not reach the end within
    // the one second played.
    content.addWav("Music/BGM/Long", 61);
    struct Case {
        float startAt;
        float pitch;
        float afterOneSecond;
    };
    // Expected position is start + 1 s × pitch: from 58 at pitch 0.5 it is 58.5, from 10 at pitch
    // 2 it is 12. Pitch 0 holds the position at 3, yet the source still counts as playing.
    const std::vector<Case> cases = {
        {0, 1, 1}, {58, 1, 59}, {58, 0.5f, 58.5f}, {10, 2, 12}, {3, 0, 3},
    };
    std::vector<AudioSource*> sources;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        AudioSource& s = audio.addSource("S" + std::to_string(i), "Music/BGM/Long");
        s.setPitch(cases[i].pitch);
        s.setTime(cases[i].startAt);
        EXPECT_FLOAT_EQ(s.time(), cases[i].startAt) << "set before play";
        s.play();
        EXPECT_NEAR(s.time(), cases[i].startAt, kTolerance) << "starts where it was set";
        sources.push_back(&s);
    }
    // 60 frames of 1/60 s make one second, shared by the five sources, so their different pitches
    // must be applied per voice.
    audio.stepFrames(60);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("start " + std::to_string(cases[i].startAt) + " pitch " +
                     std::to_string(cases[i].pitch));
        EXPECT_TRUE(sources[i]->isPlaying());
        EXPECT_NEAR(sources[i]->time(), cases[i].afterOneSecond, kTolerance);
    }
}

TEST_F(NullAudio, PositionSetDuringPlayJumpsThere) {
    content.addWav("Music/BGM/Long", 61);
    AudioSource& s = audio.addSource("Music", "Music/BGM/Long", AudioGroup::Bgm);
    s.play();
    audio.stepFrames(30);
    EXPECT_NEAR(s.time(), 0.5, kTolerance);
    s.setTime(20);
    EXPECT_NEAR(s.time(), 20, kTolerance);
    audio.stepFrames(60);
    EXPECT_NEAR(s.time(), 21, kTolerance);
    EXPECT_TRUE(s.isPlaying());

    s.setLoop(true);
    // The clip is 61 s long, so with looping on 61.5 wraps to 61.5 - 61 = 0.5.
    s.setTime(61.5f);
    EXPECT_NEAR(s.time(), 0.5, kTolerance) << "wrapped into the looping clip";
    // Looping has to be off before the jump to 70, which would otherwise wrap to 9 and keep
    // playing.
    s.setLoop(false);

    // Past the end of a clip that does not loop there is nothing left to play.
    s.setTime(70);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0);
}

TEST_F(NullAudio, SecondPumpInTheSameFrameAddsNoTime) {
    content.addWav("Music/BGM/Long", 61);
    AudioSource& s = audio.addSource("Music", "Music/BGM/Long", AudioGroup::Bgm);
    s.play();
    // Stepped by hand because stepFrames pumps the device once per world step. Progress must
    // follow world time, not the number of pumps: 60 steps give 1 s here, where counting pumps
    // would give 2.
    for (int i = 0; i < 60; ++i) {
        audio.world().step(kFrame);
        audio.device().update(audio.world());
        audio.device().update(audio.world());
    }
    EXPECT_NEAR(s.time(), 1, kTolerance);
}

TEST_F(NullAudio, LoopWrapsThePositionAndAClipThatDoesNotLoopEnds) {
    content.addWav("Music/Se/Beep", 1);
    AudioSource& looping = audio.addSource("Looping", "Music/Se/Beep");
    looping.setLoop(true);
    AudioSource& fast = audio.addSource("Fast", "Music/Se/Beep");
    fast.setLoop(true);
    fast.setPitch(1.3f);  // crosses the end mid-frame, 0.02 s past it
    AudioSource& once = audio.addSource("Once", "Music/Se/Beep");
    // Starting halfway leaves 0.5 s, so this source ends after 30 of the 90 frames and its voice
    // has long been released when checked.
    once.setTime(0.5f);
    for (AudioSource* s : {&looping, &fast, &once}) {
        s->play();
    }
    audio.stepFrames(90);

    EXPECT_TRUE(looping.isPlaying());
    EXPECT_NEAR(looping.time(), 0.5, kTolerance);
    EXPECT_TRUE(fast.isPlaying());
    // The overshoot at the wrap must be carried over. At 1.3/60 s per frame, frame 47 reaches
    // 1.0183, which wraps to 0.0183. Restarting at 0 instead would end near 0.932, outside the
    // tolerance.
    EXPECT_NEAR(fast.time(), 0.95, kTolerance);  // 1.5 s at 1.3 is 1.95 s into the clip

    EXPECT_FALSE(once.isPlaying());
    EXPECT_FLOAT_EQ(once.time(), 0);
    EXPECT_TRUE(audio.voicesOf(once).empty()) << "its voice is free again";
    once.play();
    audio.stepFrames(15);
    EXPECT_NEAR(once.time(), 0.25, kTolerance) << "a replay starts from the beginning";

    // Switching the loop off while playing lets the clip run out at its end.
    looping.setLoop(false);
    // The 15 frames stepped for the replay also moved this source from 0.5 to 0.75. The remaining
    // 0.25 s takes 15 frames, so 31 is comfortably past the end.
    audio.stepFrames(31);
    EXPECT_FALSE(looping.isPlaying());
}

// Volume, pitch, mixer ---------------------------------------------------------------------

TEST_F(NullAudio, VolumeAndPitchReachTheSoundingVoice) {
    content.addWav("Music/Se/Beep", 5);
    AudioSource& s = audio.addSource("Se", "Music/Se/Beep");
    s.setVolume(0.7f);
    s.setPitch(1.5f);
    s.play();
    auto voices = audio.voicesOf(s);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_FLOAT_EQ(voices[0].volume, 0.7f);
    EXPECT_FLOAT_EQ(voices[0].pitch, 1.5f);
    EXPECT_NEAR(voices[0].gain, 0.7 * 0.630957, 1e-5);  // 0 dB less the 4 dB headroom

    s.setVolume(0.2f);
    s.setPitch(0.5f);
    // voicesOf returns copies, so the snapshot has to be taken again to see the new settings.
    voices = audio.voicesOf(s);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_FLOAT_EQ(voices[0].pitch, 0.5f);
    EXPECT_NEAR(voices[0].gain, 0.2 * 0.630957, 1e-5);
    audio.stepFrames(60);
    // No frame was stepped before the pitch change, so the whole second ran at 0.5.
    EXPECT_NEAR(s.time(), 0.5, kTolerance);

    // Out-of-range settings are clamped rather than refused: volume 3 becomes 1 and pitch -2
    // becomes 0.
    s.setVolume(3);
    EXPECT_FLOAT_EQ(s.volume(), 1);
    s.setPitch(-2);
    EXPECT_FLOAT_EQ(s.pitch(), 0) << "no reverse play";
}

/// Silent voices that count the settings that reach them.
class CountingDevice final : public AudioDevice {
public:
    // The base class and the silent voices get the same voice count, so they agree on the range of
    // voice indices.
    explicit CountingDevice(const AudioDeviceConfig& config)
        : AudioDevice(config, kMaxVoices), voices_(kMaxVoices) {}

    // Calls received since the test last reset them. They are public so that a test can zero them
    // before each action.
    int gainSets = 0;
    int pitchSets = 0;

    std::string_view backendName() const override { return "counting"; }
    float backendListenerGain() const override { return listenerGain(); }
    AudioOutputInfo outputInfo() const override { return {"none", 0, 0, -1}; }

private:
    // The first gain and pitch arrive inside `start`, so starting a voice leaves both counters
    // alone. Returning true reports that the voice did start.
    bool startVoice(int voice, const VoiceStart& start) override {
        voices_.start(voice, start.offset, start.info->length(), start.gain, start.pitch,
                      start.loop);
        return true;
    }
    void stopVoice(int voice) override { voices_.stop(voice); }
    bool voicePlaying(int voice) const override { return voices_.playing(voice); }
    double voicePosition(int voice) const override { return voices_.position(voice); }
    void setVoicePosition(int voice, double seconds) override {
        voices_.setPosition(voice, seconds);
    }
    // Counts calls, not changes in value, so a redundant call from the base class shows up even
    // when it would alter nothing.
    void setVoiceGain(int voice, float gain) override {
        ++gainSets;
        voices_.setGain(voice, gain);
    }
    void setVoicePitch(int voice, float pitch) override {
        ++pitchSets;
        voices_.setPitch(voice, pitch);
    }
    void setVoiceLoop(int voice, bool loop) override { voices_.setLoop(voice, loop); }
    float voiceGain(int voice) const override { return voices_.gain(voice); }
    float voicePitch(int voice) const override { return voices_.pitch(voice); }
    bool voiceLoops(int voice) const override { return voices_.loops(voice); }

    SilentVoices voices_;
};

TEST(AudioSettings, OnlyAChangedVolumePitchOrGroupReachesTheBackend) {
    TempContent content;
    // Builds its own world instead of using the fixture, because the fixture is tied to the null
    // device.
    AudioWorld audio{content.root(), [](const AudioDeviceConfig& c) {
                         return std::make_unique<CountingDevice>(c);
                     }};
    auto& device = static_cast<CountingDevice&>(audio.device());
    content.addWav("Music/BGM/Long", 5);
    AudioSource& s = audio.addSource("Bgm", "Music/BGM/Long", AudioGroup::Bgm);
    // Set before play, so these values reach the voice through its start. They are also the
    // baseline that the "same" cases below repeat.
    s.setVolume(0.5f);
    s.setPitch(1.25f);
    s.play();
    struct Case {
        const char* what;
        std::function<void()> set;
        int gainSets;
        int pitchSets;
    };
    // The order matters, since each case works on the state the previous one left. A new group
    // counts as one gain set although both groups are at 0 dB. In the last case 3 is clamped to 1,
    // so the following 1 is no change and the total is one.
    const std::vector<Case> cases = {
        {"the same volume", [&] { s.setVolume(0.5f); }, 0, 0},
        {"a new volume", [&] { s.setVolume(0.25f); }, 1, 0},
        {"the same pitch", [&] { s.setPitch(1.25f); }, 0, 0},
        {"a new pitch", [&] { s.setPitch(2); }, 0, 1},
        {"the same group", [&] { s.setOutput(AudioGroup::Bgm); }, 0, 0},
        {"a new group", [&] { s.setOutput(AudioGroup::Se); }, 1, 0},
        {"above the top, then the top again",
         [&] {
             s.setVolume(3);
             s.setVolume(1);
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device.gainSets = 0;
        device.pitchSets = 0;
        c.set();
        EXPECT_EQ(device.gainSets, c.gainSets);
        EXPECT_EQ(device.pitchSets, c.pitchSets);
    }
    // Confirms that the settings ended up on the voice, so the low counts do not come from updates
    // being lost.
    const auto voices = audio.voicesOf(s);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_FLOAT_EQ(voices[0].volume, 1);
    EXPECT_FLOAT_EQ(voices[0].pitch, 2);
    EXPECT_EQ(voices[0].group, AudioGroup::Se);
}

TEST_F(NullAudio, GroupLevelInDbSetsTheGainOfItsVoicesUnderTheListenerHeadroom) {
    content.addWav("Music/Se/Beep", 5);
    struct Case {
        float dB;
        float volume;
        double sourceGain;  // what the voice is given, never above 1
        double heard;       // with the listener gain on top
    };
    // The source gain is volume × 10^((dB - 4) / 20), capped at 1. For -6 dB at volume 0.5 that is
    // 0.5 × 0.316228 = 0.158114, and the listener gain of 1.584893 brings it to 0.250594. At 10 dB
    // the formula gives about 1.995, so the cap applies. At -80 dB it would give about 0.00006,
    // more than the tolerance, so the expected 0 is a real cutoff.
    const std::vector<Case> cases = {
        {0, 1, 0.630957, 1.0},
        {-10, 1, 0.199526, 0.316228},
        {4, 1, 1.0, 1.584893},
        {10, 1, 1.0, 1.584893},
        {-80, 1, 0, 0},
        {-120, 1, 0, 0},
        {0, 0.5f, 0.315479, 0.5},
        {-6, 0.5f, 0.158114, 0.250594},
        {-25, 0.63f, 0.0223532, 0.0354275},
    };
    // A control on the other group, kept playing throughout to show that changing the Se level
    // does not touch it.
    AudioSource& music = audio.addSource("Music", "Music/Se/Beep", AudioGroup::Bgm);
    music.play();
    EXPECT_NEAR(audio.device().backendListenerGain(), 1.584893, 1e-5);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dB) + " dB, volume " + std::to_string(c.volume));
        EXPECT_NEAR(sourceGain(c.volume, c.dB), c.sourceGain, 1e-5);

        // One source is already sounding when the level changes and the other starts afterwards,
        // so both ways a group level can reach a voice are covered.
        AudioSource& sounding = audio.addSource("Sounding", "Music/Se/Beep");
        sounding.setVolume(c.volume);
        sounding.play();
        ASSERT_TRUE(audio.device().mixer().setFloat("Se", c.dB));
        AudioSource& later = audio.addSource("Later", "Music/Se/Beep");
        later.setVolume(c.volume);
        later.play();

        for (const AudioSource* s : {&sounding, &later}) {
            const auto voices = audio.voicesOf(*s);
            ASSERT_EQ(voices.size(), 1u);
            EXPECT_NEAR(voices[0].gain, c.sourceGain, 1e-5);
            EXPECT_NEAR(voices[0].gain * audio.device().backendListenerGain(), c.heard, 1e-5);
        }
        const auto musicVoices = audio.voicesOf(music);
        ASSERT_EQ(musicVoices.size(), 1u);
        EXPECT_NEAR(musicVoices[0].gain, 0.630957, 1e-5) << "the BGM group is left alone";
        // Removes both sources before the next case, which adds new ones under the same names. The
        // references must not be used after this.
        audio.world().destroy(sounding.object());
        audio.world().destroy(later.object());
        audio.stepFrames(1);
    }

    // Moving a source to the other group gives it that group's level at once.
    ASSERT_TRUE(audio.device().mixer().setFloat("BGM", -10));
    music.setOutput(AudioGroup::Se);
    // The Se group is still at -25 dB from the last case. BGM was just set to -10 dB so that the
    // two groups give different gains, about 0.035 against 0.2.
    EXPECT_NEAR(audio.voicesOf(music).at(0).gain, sourceGain(1, -25), 1e-6);
}

TEST_F(NullAudio, MixerExposesBgmAndSeOnly) {
    AudioMixer& mixer = audio.device().mixer();
    EXPECT_EQ(mixer.getFloat("BGM"), 0.0f);
    EXPECT_EQ(mixer.getFloat("Se"), 0.0f);
    EXPECT_TRUE(mixer.setFloat("BGM", -52.5f));
    EXPECT_TRUE(mixer.setFloat("Se", 4));
    EXPECT_EQ(mixer.getFloat("BGM"), -52.5f);
    EXPECT_EQ(mixer.getFloat("Se"), 4.0f);

    EXPECT_FALSE(mixer.setFloat("Master", 0));
    EXPECT_EQ(mixer.getFloat("Master"), std::nullopt);
    // The failed set and the failed get together leave a single line.
    EXPECT_EQ(audio.linesContaining("\"Master\""), 1u);
    // A NaN level is refused, and the level set before it stays in force.
    EXPECT_FALSE(mixer.setFloat("Se", std::nanf("")));
    EXPECT_EQ(mixer.getFloat("Se"), 4.0f);
}

// One-shots ----------------------------------------------------------------------------------

TEST_F(NullAudio, OneShotsOverlapWithTheVolumeAndPitchOfTheirCall) {
    content.addWav("Music/BGM/Long", 61);
    content.addWav("Music/Se/Popup", 0.5);
    content.addWav("Music/Se/Win", 1);
    AudioSource& se = audio.addSource("Se(Clone)", "Music/BGM/Long");
    se.setLoop(true);
    se.play();
    audio.stepFrames(6);

    se.setVolume(0.7f);
    se.setPitch(1.5f);
    se.playOneShot(AudioClip("Music/Se/Popup"));
    se.setVolume(0.35f);
    se.setPitch(1);
    se.playOneShot(AudioClip("Music/Se/Win"));
    se.playOneShot(AudioClip("Music/Se/Popup"), 0.5f);

    // The start record keeps each start with its settings in call order, while voicesOf shows just
    // what is sounding at the moment. Index 0 is therefore the looping clip, started before the
    // one-shots.
    const auto& started = device().started();
    ASSERT_EQ(started.size(), 4u);
    const auto expectStart = [](const NullAudioDevice::Started& s, const char* clip, float volume,
                                float pitch) {
        SCOPED_TRACE(clip);
        EXPECT_EQ(s.clipPath, clip);
        EXPECT_TRUE(s.oneShot);
        EXPECT_FLOAT_EQ(s.volume, volume);
        EXPECT_FLOAT_EQ(s.pitch, pitch);
        EXPECT_EQ(s.group, AudioGroup::Se);
    };
    EXPECT_FALSE(started[0].oneShot);
    expectStart(started[1], "Music/Se/Popup", 0.7f, 1.5f);
    expectStart(started[2], "Music/Se/Win", 0.35f, 1);
    // The scale given to playOneShot multiplies the source volume at the time of the call: 0.35 ×
    // 0.5 = 0.175.
    expectStart(started[3], "Music/Se/Popup", 0.175f, 1);

    // All four sound together; the one-shots kept the settings of their call.
    auto voices = audio.voicesOf(se);
    ASSERT_EQ(voices.size(), 4u);
    int oneShots = 0;
    for (const VoiceInfo& v : voices) {
        oneShots += v.oneShot ? 1 : 0;
        // Two voices play this clip, and the pitch picks out the first. Its volume must still be
        // 0.7 although the source has since gone to 0.35.
        if (v.clipPath == "Music/Se/Popup" && v.pitch == 1.5f) {
            EXPECT_FLOAT_EQ(v.volume, 0.7f);
        }
    }
    EXPECT_EQ(oneShots, 3);
    // The 6 frames before the one-shots make 0.1 s. The pitch was 1.5 for a while, but no frame
    // was stepped in that time, so it added nothing.
    EXPECT_NEAR(se.time(), 0.1, kTolerance) << "the clip plays on under the one-shots";

    // The fast pop ends first (0.5 s at pitch 1.5), the others after their own lengths.
    audio.stepFrames(21);
    EXPECT_EQ(audio.voicesOf(se).size(), 3u);
    // That makes 61 frames, about 1.017 s, just past the 1 s one-shot, which leaves the looping
    // clip alone.
    audio.stepFrames(40);
    EXPECT_EQ(audio.voicesOf(se).size(), 1u);
    EXPECT_TRUE(se.isPlaying());
    EXPECT_NEAR(se.time(), 61.0 / 60 + 0.1, kTolerance);
}

TEST_F(NullAudio, OneShotsSoundWithoutAClipAndDoNotCountAsPlaying) {
    content.addWav("Music/Se/Popup", 0.5);
    AudioSource& se = audio.addSource("Se(Clone)", "");
    // The source has no clip of its own, so a one-shot must find its voice without one, and
    // isPlaying reports on the source's own clip.
    se.playOneShot(AudioClip("Music/Se/Popup"));
    EXPECT_FALSE(se.isPlaying());
    EXPECT_EQ(audio.voicesOf(se).size(), 1u);
}

TEST_F(NullAudio, AFullOneShotPoolCutsOffTheOldest) {
    content.addWav("Music/Se/Popup", 5);
    AudioSource& se = audio.addSource("Se(Clone)", "");
    // Read from the device so that the test follows the pool size instead of fixing it.
    const int pool = audio.device().oneShotVoiceCount();
    ASSERT_GT(pool, 1);
    // Three shots more than the pool holds, so shots 0, 1 and 2 must be the ones cut off. No frame
    // is stepped, so none of them can end by itself.
    const int fired = pool + 3;
    for (int i = 0; i < fired; ++i) {
        se.setPitch(0.5f + 0.05f * float(i));  // tells the shots apart
        se.playOneShot(AudioClip("Music/Se/Popup"));
    }
    const auto voices = audio.voicesOf(se);
    ASSERT_EQ(voices.size(), static_cast<std::size_t>(pool));
    std::vector<float> pitches;
    for (const VoiceInfo& v : voices) {
        pitches.push_back(v.pitch);
    }
    for (int i = 0; i < fired; ++i) {
        // The same expression as when firing, so the floats are identical and can be found by
        // exact comparison.
        const float pitch = 0.5f + 0.05f * float(i);
        const bool kept = std::find(pitches.begin(), pitches.end(), pitch) != pitches.end();
        EXPECT_EQ(kept, i >= 3) << "shot " << i;
    }

    // The source's own clip does not compete with the pool.
    content.addWav("Music/BGM/Long", 61);
    se.setClip(AudioClip("Music/BGM/Long"));
    // The pool is still full here, so this play succeeds only if the source's own clip has a voice
    // outside it.
    se.play();
    EXPECT_TRUE(se.isPlaying());
}

// Starting and stopping ----------------------------------------------------------------------

TEST_F(NullAudio, StopNewClipAndDisableEndPlaybackAndRewind) {
    content.addWav("Music/BGM/Long", 61);
    content.addWav("Music/Se/GE", 2);
    AudioSource& s = audio.addSource("BGM(Clone)", "Music/BGM/Long", AudioGroup::Bgm);
    s.play();
    s.playOneShot(AudioClip("Music/Se/GE"));
    audio.stepFrames(30);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0);
    EXPECT_TRUE(audio.voicesOf(s).empty()) << "stop ends the one-shots too";

    s.play();
    audio.stepFrames(30);
    // Assigning a clip to a playing source stops it and rewinds, and the caller has to call play
    // again.
    s.setClip(AudioClip("Music/Se/GE"));
    EXPECT_EQ(s.clip().name(), "GE");
    EXPECT_FALSE(s.isPlaying()) << "a new clip is not started";
    EXPECT_FLOAT_EQ(s.time(), 0);

    s.play();
    audio.stepFrames(30);
    s.object().setActive(false);
    EXPECT_TRUE(audio.voicesOf(s).empty());
    // The request is dropped, not postponed: when the object becomes active again below, the
    // source is still silent.
    s.play();
    EXPECT_FALSE(s.isPlaying()) << "an inactive source plays nothing";
    s.object().setActive(true);
    EXPECT_FALSE(s.isPlaying()) << "playOnAwake is off";

    s.setPlayOnAwake(true);
    // Enabling counts as waking, so with playOnAwake on this pair of calls starts the clip from
    // the beginning.
    s.setEnabled(false);
    s.setEnabled(true);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0);
}

TEST_F(NullAudio, DestroyingASourceSilencesIt) {
    content.addWav("Music/BGM/Long", 61);
    AudioSource& s = audio.addSource("Rain", "Music/BGM/Long", AudioGroup::Se, true);
    ASSERT_TRUE(s.isPlaying()) << "playOnAwake starts it as it is created";
    // Gives the source a second voice, so that destroying it has to release the one-shot as well
    // as its own clip.
    s.playOneShot(AudioClip("Music/BGM/Long"));
    audio.world().destroy(s.object());
    // One frame is stepped before looking, so the destruction has been carried out by then.
    audio.stepFrames(1);
    EXPECT_TRUE(audio.device().voices().empty());
}

// Clips and paths ----------------------------------------------------------------------------

TEST_F(NullAudio, AMissingClipIsLoggedByPathOnceAndPlaysNothing) {
    content.addWav("Music/Se/Popup", 0.5);
    AudioSource& s = audio.addSource("BGM(Clone)", "Music/BGM/Nowhere", AudioGroup::Bgm);
    EXPECT_EQ(audio.linesContaining("\"Music/BGM/Nowhere\" not found"), 1u)
        << "reported when assigned";
    // Setting a position and playing must both be harmless with a clip that was not found.
    s.setTime(58);
    s.play();
    EXPECT_FALSE(s.isPlaying());
    s.playOneShot(AudioClip("Music/Se/Nothing"));
    // Repeated on purpose: a second request for the same missing path must not add a second line.
    s.playOneShot(AudioClip("Music/Se/Nothing"));
    s.playOneShot(AudioClip("Music/Se/Popup"));
    audio.stepFrames(10);

    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audio.linesContaining("\"Music/BGM/Nowhere\""), 1u);
    EXPECT_EQ(audio.linesContaining("\"Music/Se/Nothing\""), 1u);
    // The line says where the file was looked for.
    EXPECT_EQ(audio.linesContaining((content.root() / "resources/Music/Se/Nothing").string()), 1u);
    const auto voices = audio.voicesOf(s);
    ASSERT_EQ(voices.size(), 1u) << "a clip that exists still plays";
    EXPECT_EQ(voices[0].clipPath, "Music/Se/Popup");
}

TEST_F(NullAudio, PathsLeavingTheContentFolderAreRejected) {
    // A file each bad path would reach if it were simply joined to the resources folder.
    writeWav(content.root() / "outside.wav", 1);
    content.addWav("Music/Se/Popup", 1);
    // The first two climb out with "..", and the absolute path would replace the resources folder
    // when joined to it. The last three do not leave the folder but are refused too, so a resource
    // has one accepted spelling.
    const std::vector<std::string> bad = {
        "../outside",
        "Music/../../outside",
        (content.root() / "outside").string(),
        "Music\\..\\..\\outside",
        "Music//Se/Popup",
        "./Music/Se/Popup",
        "Music/Se/Popup/",
    };
    for (const std::string& path : bad) {
        SCOPED_TRACE(path);
        // Checked both in the path function and through the device, to show that a clip lookup
        // applies the rule and logs the refused path.
        EXPECT_FALSE(checkResourcePath(path));
        EXPECT_EQ(audio.device().clip(AudioClip(path)), nullptr);
        EXPECT_EQ(audio.linesContaining("\"" + path + "\" is not a resource path"), 1u);
    }
    EXPECT_TRUE(checkResourcePath("Music/Se/Popup"));
    EXPECT_NE(audio.device().clip(AudioClip("Music/Se/Popup")), nullptr);
}

TEST_F(NullAudio, ClipsPreferOpusThenOggThenWavAndDecodeStereo) {
    // Under one resource path each: Opus of 3 s, Ogg Vorbis of 2 s, WAV of 1 s; the rate tells
    // the decoder (Opus plays at 48 kHz).
    ASSERT_TRUE(
        writeOgg(content.resource("Music/BGM/Title", ".opus"), 3, 48000, 2, 0.3f, SF_FORMAT_OPUS))
        << sf_strerror(nullptr);
    // Title gets the three formats, Rain two and Storm just the WAV. Since each format has its own
    // length and rate, a wrong choice shows in the clip data.
    for (const char* path : {"Music/BGM/Title", "Music/BGM/Rain"}) {
        ASSERT_TRUE(writeOgg(content.resource(path, ".ogg"), 2, 22050, 2, 0.3f))
            << sf_strerror(nullptr);
    }
    for (const char* path : {"Music/BGM/Title", "Music/BGM/Rain", "Music/BGM/Storm"}) {
        content.addWav(path, 1, 2);
    }
    const struct {
        const char* path;
        double seconds;
        int sampleRate;
        const char* extension;
    } cases[] = {{"Music/BGM/Title", 3, 48000, ".opus"},
                 {"Music/BGM/Rain", 2, 22050, ".ogg"},
                 {"Music/BGM/Storm", 1, 8000, ".wav"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ClipInfo* clip = audio.device().clip(AudioClip(c.path));
        ASSERT_NE(clip, nullptr);
        // The margin of 0.01 s leaves room for small differences in the length of encoded files.
        EXPECT_NEAR(clip->length(), c.seconds, 0.01);
        EXPECT_EQ(clip->sampleRate, c.sampleRate);
        EXPECT_EQ(clip->file.extension(), c.extension);
        EXPECT_EQ(clip->channels, 2);
    }
    content.addWav("Music/Se/Wide", 0.25, 2);

    const ClipInfo* wide = audio.device().clip(AudioClip("Music/Se/Wide"));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->channels, 2);
    // Frames are counted per channel: 0.25 s × 8000 Hz = 2000, not the 4000 samples that two
    // channels hold.
    EXPECT_EQ(wide->frames, 2000);
    EXPECT_EQ(audio.device().clip(AudioClip("Music/Se/Wide")), wide) << "loaded once, kept";

    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the device opens the file.
    std::ofstream(content.resource("Music/Se/Broken")) << "not a sound";
    EXPECT_EQ(audio.device().clip(AudioClip("Music/Se/Broken")), nullptr);
    EXPECT_EQ(audio.linesContaining(content.resource("Music/Se/Broken").string()), 1u);
}

// Scene data ---------------------------------------------------------------------------------

TEST_F(NullAudio, SceneDataSetsEveryFieldAndRejectsBadClipsAndGroups) {
    content.addWav("Music/BGM/Title", 3);
    fs::create_directories(content.root() / "scenes");
    std::ofstream(content.root() / "scenes/Title.json") << R"({"objects": [
        {"name": "BGM", "components": [{"type": "AudioSource", "clip": "Music/BGM/Title",
            "volume": 0.7, "pitch": 1.2, "loop": true, "playOnAwake": true, "output": "BGM"}]},
        {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "Music/BGM/Title",
            "playOnAwake": false}]},
        {"name": "Empty", "components": [{"type": "AudioSource", "clip": null}]}
    ]})";
    std::ofstream(content.root() / "scenes/Escape.json") << R"({"objects": [
        {"name": "X", "components": [{"type": "AudioSource", "clip": "../../etc/passwd"}]}]})";
    std::ofstream(content.root() / "scenes/Group.json") << R"({"objects": [
        {"name": "X", "components": [{"type": "AudioSource", "output": "Master"}]}]})";
    // Uses the world's own registry, which knows the AudioSource component. The world is handed a
    // pointer, so the loader has to outlive the loads below.
    ContentLoader loader(content.root(), audio.registry());
    audio.world().setSceneSource(&loader);

    ASSERT_TRUE(audio.world().loadSceneNow("Title"));
    auto* bgm = audio.world().find("BGM")->getComponent<AudioSource>();
    ASSERT_NE(bgm, nullptr);
    EXPECT_EQ(bgm->clip().path(), "Music/BGM/Title");
    EXPECT_EQ(bgm->clip().name(), "Title");
    EXPECT_FLOAT_EQ(bgm->volume(), 0.7f);
    EXPECT_FLOAT_EQ(bgm->pitch(), 1.2f);
    EXPECT_TRUE(bgm->loop());
    EXPECT_EQ(bgm->output(), AudioGroup::Bgm);
    EXPECT_TRUE(bgm->isPlaying());
    const auto voices = audio.voicesOf(*bgm);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].group, AudioGroup::Bgm);
    EXPECT_TRUE(voices[0].loop);
    // This object leaves out "output", so it shows the default group, Se.
    auto* quiet = audio.world().find("Quiet")->getComponent<AudioSource>();
    EXPECT_FALSE(quiet->isPlaying());
    EXPECT_EQ(quiet->output(), AudioGroup::Se);
    EXPECT_TRUE(audio.world().find("Empty")->getComponent<AudioSource>()->clip().empty());

    // Bad scene data makes the whole load fail, and the log names the field and the value. The
    // scene loaded before stays active, as the last check confirms.
    EXPECT_FALSE(audio.world().loadSceneNow("Escape"));
    EXPECT_EQ(audio.linesContaining("AudioSource.clip: clip \"../../etc/passwd\""), 1u);
    EXPECT_FALSE(audio.world().loadSceneNow("Group"));
    EXPECT_EQ(audio.linesContaining("AudioSource.output"), 1u);
    EXPECT_EQ(audio.world().activeSceneName(), "Title");
}

}  // namespace
}  // namespace platform::audio_test
