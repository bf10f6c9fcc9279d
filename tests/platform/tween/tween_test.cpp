/*
 * Drives tweens and timelines through a stepped world and checks the values they write, the states
 * their handles report and how often their callbacks run. A test makes tweens bound to a scene
 * object, often over a local float reached through a getter and setter, then steps the world to
 * chosen times and compares. The shared fixture owns the runner and connects it to the world
 * before each test body. The world's clock keeps running within a test, so loops over cases
 * measure from a saved start time and destroy their objects before the next case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/core/world_fixture.h"
#include "platform/tween/object_tweens.h"
#include "platform/tween/tween_runner.h"

namespace platform {
namespace {

using core_test::Recorder;

// Sixtieths have no exact binary form, so sums of this frame drift slightly. It suits tests that
// need a realistic frame rate, not exact sample times.
constexpr float kFrame = 1.0f / 60;
// A frame length that adds up to whole sample times without rounding.
constexpr float kEighth = 0.125f;

// Compares each component separately, so a failure shows which axis is off.
void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Base of the tween tests: a world with a runner attached, plus helpers for moving time and for
// making predictable tweens.
class TweenTest : public core_test::WorldFixture {
protected:
    // Registers one runner with the world in both of its roles before any tween exists. The tests
    // then make tweens from an object alone and never name the runner.
    TweenTest() {
        world.setTweens(&runner);
        world.setService<TweenRunner>(&runner);
    }

    /// Steps frames of `dt` until the world's clock has reached `seconds`.
    void runUntil(double seconds, float dt = kEighth) {
        // The slack keeps a clock that rounding left just short of the target from taking one more
        // frame. A target already reached takes no step, and one that is not a whole number of
        // frames away is overshot by less than a frame.
        while (world.time().time < seconds - 1e-9) {
            world.step(dt);
        }
    }

    /// A linear tween of `value` from where it is to `to`, bound to `target`.
    TweenHandle tweenValue(SceneObject& target, float& value, float to, float duration) {
        // Both lambdas hold `value` by reference, so it must stay alive for as long as the world
        // is stepped with this tween active. The linear curve makes expected values plain
        // proportions of the duration.
        return tweenFloat(
                   target, [&value] { return value; }, [&value](float v) { value = v; }, to,
                   duration)
            .setEase(Ease::Linear);
    }

    // As a member of the derived class it is built after the WorldFixture part and destroyed
    // before it.
    TweenRunner runner;
};

// Basics ---------------------------------------------------------------------------------------

TEST_F(TweenTest, StartsFromTheValueAtItsFirstStepAndEndsOnTheDefaultCurve) {
    SceneObject& o = world.createObject("o");
    float v = 0;
    int completions = 0;
    const TweenHandle h = tweenFloat(
                              o, [&] { return v; }, [&](float x) { v = x; }, 10, 1)
                              .setOnComplete([&] { ++completions; });
    v = 2;  // written after the tween was made, before it first steps
    runUntil(0.5);
    // Out-quad at 0.5 is 1 - 0.5^2 = 0.75, so v is 8. Had the tween started from the 0 present
    // when it was made, v would be 7.5.
    EXPECT_NEAR(v, 2 + 8 * 0.75f, 1e-4);  // out-quad at half time
    EXPECT_TRUE(h.isActive());
    runUntil(1);
    // The end value must be hit exactly, not just approached, so that a finished property carries
    // no rounding residue.
    EXPECT_EQ(v, 10);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(h.isComplete());
    EXPECT_FALSE(h.isActive());
    // Another second of frames shows that completion is reported once and that the runner lets go
    // of the finished tween.
    runUntil(2);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(runner.activeCount(), 0u);
}

TEST_F(TweenTest, DelayedTweenLeavesThePropertyAloneUntilItStarts) {
    SceneObject& o = world.createObject("o");
    float v = 0;
    const TweenHandle h = tweenValue(o, v, 1, 1).setDelay(0.5f);
    runUntil(0.25);
    EXPECT_EQ(v, 0);
    // Written during the delay. It must survive the next frame, and it becomes the start value
    // because the start is read when the delay is over.
    v = 4;
    runUntil(0.375);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(h.state(), TweenState::Scheduled);
    runUntil(1);
    // Half of the tween's second has passed by 1 s, giving 2.5.
    EXPECT_NEAR(v, 4 + (1 - 4) * 0.5f, 1e-5);  // started at 0.5 s from 4
    runUntil(1.5);
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(h.isComplete());
}

TEST_F(TweenTest, LoopsRestartOrPlayBackAndForth) {
    // One looping setup: sample times are seconds since the tween was made, paired with the value
    // expected then.
    struct Case {
        const char* name;
        int count;
        LoopType type;
        std::vector<std::pair<double, float>> samples;
        float end;  // after the last cycle; unused for ever-looping
    };
    // Cycles last 1 s. In yoyo each second cycle runs backwards, so 1.25 s is a quarter into the
    // way back and gives 0.75. An even number of yoyo cycles therefore ends at 0 and an odd number
    // at 1.
    const Case cases[] = {
        {"restart twice", 2, LoopType::Restart, {{0.5, 0.5f}, {1.25, 0.25f}, {1.75, 0.75f}}, 1},
        {"yoyo twice", 2, LoopType::Yoyo, {{0.5, 0.5f}, {1.25, 0.75f}, {1.75, 0.25f}}, 0},
        {"yoyo three times", 3, LoopType::Yoyo, {{1.75, 0.25f}, {2.25, 0.25f}}, 1},
        {"yoyo for ever", -1, LoopType::Yoyo, {{5.5, 0.5f}, {6.25, 0.25f}, {7.25, 0.75f}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = world.createObject(c.name);
        float v = 0;
        int completions = 0;
        // Earlier cases have already moved the clock, so times are taken relative to this.
        const double t0 = world.time().time;
        const TweenHandle h =
            tweenValue(o, v, 1, 1).setLoops(c.count, c.type).setOnComplete([&] { ++completions; });
        for (const auto& [t, expected] : c.samples) {
            runUntil(t0 + t);
            EXPECT_NEAR(v, expected, 1e-5) << "at " << t;
        }
        // Runs half a second past the last cycle, to catch a tween that goes on or completes
        // twice. The endless case gets 10.5 s in its place.
        runUntil(t0 + (c.count > 0 ? c.count : 10) + 0.5);
        if (c.count > 0) {
            EXPECT_EQ(v, c.end);
            EXPECT_TRUE(h.isComplete());
            EXPECT_EQ(completions, 1);
        } else {
            EXPECT_TRUE(h.isActive());
            EXPECT_EQ(completions, 0);
        }
        // The endless tween still refers to this iteration's v. Destroying its object and stepping
        // once drops it while v is alive, before the next case steps the world again.
        world.destroy(o);
        world.step(kEighth);
    }
}

TEST_F(TweenTest, ZeroLengthTweenAppliesItsEndValueOnTheNextUpdate) {
    SceneObject& o = world.createObject("o");
    int completions = 0;
    const TweenHandle h = tweenLocalScale(o, {0, 0, 0}, 0).setOnComplete([&] { ++completions; });
    // Making the tween writes nothing, even with a duration of zero; the value arrives with the
    // next step.
    EXPECT_EQ(o.localScale(), (Vec3{1, 1, 1}));
    world.step(kFrame);
    EXPECT_EQ(o.localScale(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(h.isComplete());
    EXPECT_EQ(completions, 1);
}

// A turn set "at once" by a zero-length tween, and a timeline made before it whose tween starts
// 0.01 s in: the tween must start from the turned pose, in the first frame already.
TEST_F(TweenTest, ZeroLengthTweenIsInPlaceBeforeAnEarlierTimelineReadsItsStart) {
    SceneObject& o = world.createObject("o");
    TimelineHandle timeline = makeTimeline(o);
    tweenRotation(o, {0, 0, 90}, 0);
    // The timeline is older than the turn, so advancing strictly in order of creation would let
    // this tween read its start before the turn is applied. It would then go from 0 to 0 and show
    // no movement.
    timeline.insert(0.01f, tweenRotation(o, {0, 0, 0}, 1).setEase(Ease::Linear));
    for (int frame = 0; frame < 5; ++frame) {
        world.step(kEighth);
        // Seconds since the inner tween began. After the first frame this is 0.115, so the angle
        // should be 90 * 0.885 = 79.65.
        const double local = world.time().time - 0.01;
        EXPECT_NEAR(o.eulerAngles().z, 90 * (1 - local), 1e-3) << "at " << world.time().time;
    }
}

TEST_F(TweenTest, TweensMadeWhileTweensAdvanceStartOnTheNextAdvance) {
    SceneObject& o = world.createObject("o");
    float a = 0, b = 0;
    // The new tween has zero length, so it would finish at once if the running advance picked it
    // up. That makes any early start visible in b.
    tweenValue(o, a, 1, kEighth).setOnComplete([&] { tweenValue(o, b, 5, 0); });
    world.step(kEighth);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    // The one counted is the new tween: it is registered already although it has not stepped,
    // while the finished one is gone.
    EXPECT_EQ(runner.activeCount(), 1u);
    world.step(kEighth);
    EXPECT_EQ(b, 5);
}

// What the makers move ---------------------------------------------------------------------------

TEST_F(TweenTest, MakersMoveTheirOwnPropertyInTheirOwnSpace) {
    // Pairs a maker with the reader for the same property and space. All results are read as Vec3,
    // so single-axis makers also show that the other two axes stayed put.
    struct Case {
        const char* name;
        std::function<TweenHandle(SceneObject&)> make;
        std::function<Vec3(const SceneObject&)> read;
        Vec3 expected;
    };
    // The child starts at its parent's world position, which is why moving world y alone ends at
    // {10, 7, 0}. The single-axis local cases keep the untouched components at their defaults, 0
    // for position and 1 for scale.
    const Case cases[] = {
        {"world position",
         [](SceneObject& o) {
             return tweenPosition(o, {1, 2, 3}, 1);
         },
         [](const SceneObject& o) { return o.position(); },
         {1, 2, 3}},
        {"world y",
         [](SceneObject& o) { return tweenPosition(o, VectorAxis::Y, 7, 1); },
         [](const SceneObject& o) { return o.position(); },
         {10, 7, 0}},
        {"local position",
         [](SceneObject& o) {
             return tweenLocalPosition(o, {1, 2, 3}, 1);
         },
         [](const SceneObject& o) { return o.localPosition(); },
         {1, 2, 3}},
        {"local z",
         [](SceneObject& o) { return tweenLocalPosition(o, VectorAxis::Z, -4, 1); },
         [](const SceneObject& o) { return o.localPosition(); },
         {0, 0, -4}},
        {"local scale",
         [](SceneObject& o) {
             return tweenLocalScale(o, {2, 3, 4}, 1);
         },
         [](const SceneObject& o) { return o.localScale(); },
         {2, 3, 4}},
        {"local scale x",
         [](SceneObject& o) { return tweenLocalScale(o, VectorAxis::X, 0, 1); },
         [](const SceneObject& o) { return o.localScale(); },
         {0, 1, 1}},
        {"world rotation",
         [](SceneObject& o) {
             return tweenRotation(o, {0, 0, 45}, 1);
         },
         [](const SceneObject& o) { return o.eulerAngles(); },
         {0, 0, 45}},
        {"local rotation",
         [](SceneObject& o) {
             return tweenLocalRotation(o, {0, 0, 45}, 1);
         },
         [](const SceneObject& o) { return o.localEulerAngles(); },
         {0, 0, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent is moved, turned and scaled so that world and local values differ.
        SceneObject& parent = world.createObject("parent");
        parent.setLocalPosition({10, 0, 0});
        // With this turn a world angle of 45 needs a local angle of -45. A world tween that wrote
        // its value as a local one would end at 135 in world terms.
        parent.setLocalEulerAngles({0, 0, 90});
        parent.setLocalScale({2, 2, 2});
        SceneObject& child = world.createObject("child", &parent);
        const TweenHandle h = c.make(child);
        // One second is eight whole frames, so the tween ends on the last of them.
        runUntil(world.time().time + 1);
        EXPECT_TRUE(h.isComplete());
        expectNear(c.read(child), c.expected);
        world.destroy(parent);
        world.step(kEighth);
    }
}

TEST_F(TweenTest, RotationTurnsTheShortestWay) {
    // Brings an angle into 0..360. fmod keeps the sign of its first argument, so -170 stays
    // negative and needs the added turn to become 190.
    const auto wrap = [](float a) {
        a = std::fmod(a, 360.0f);
        return a < 0 ? a + 360 : a;
    };
    // Size of the smaller angle between two directions, at most 180. For 350 and 10 the wrapped
    // difference is 340, and the other way round is 20.
    const auto arc = [&](float a, float b) {
        const float d = wrap(a - b);
        return std::min(d, 360 - d);
    };
    struct Case {
        float from, to, midway;
    };
    // From 0 to 270 the short way goes back by 90, so the middle is 315 and not 135. The last two
    // cases end on the angle they started from after whole turns, -270 being 90 and 750 being 30,
    // and must not move.
    const Case cases[] = {
        {350, 10, 0}, {10, 350, 0}, {0, 270, 315}, {170, -170, 180}, {90, -270, 90}, {30, 750, 30},
    };
    // The objects have no parent, so local and world angles agree and one table serves both
    // makers.
    for (bool local : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (local ? "local " : "world ") << c.from << " to " << c.to);
            SceneObject& o = world.createObject("o");
            o.setLocalEulerAngles({0, 0, c.from});
            (local ? tweenLocalRotation(o, {0, 0, c.to}, 1) : tweenRotation(o, {0, 0, c.to}, 1))
                .setEase(Ease::Linear);
            const double t0 = world.time().time;
            while (world.time().time < t0 + 1 - 1e-9) {
                // Sixteenths add up exactly, so the eighth frame falls on the halfway time checked
                // below.
                world.step(1.0f / 16);
                // A pose on the long way round breaks the sum checked next: 90 on the way from 0
                // to 270 gives 90 + 180 where the short arc is 90.
                const float z = local ? o.localEulerAngles().z : o.eulerAngles().z;
                // Every pose lies on the short arc between the two angles.
                EXPECT_NEAR(arc(z, c.from) + arc(z, c.to), arc(c.from, c.to), 1e-3) << z;
                if (std::abs(world.time().time - t0 - 0.5) < 1e-6) {
                    EXPECT_NEAR(arc(z, c.midway), 0, 1e-3) << z;
                }
            }
            const float z = local ? o.localEulerAngles().z : o.eulerAngles().z;
            EXPECT_NEAR(arc(z, c.to), 0, 1e-3);
            world.destroy(o);
            world.step(kEighth);
        }
    }
}

TEST_F(TweenTest, RelativeEndsAndFromValues) {
    SceneObject& o = world.createObject("o");
    o.setPosition({1, 2, 3});
    // The end is an offset here: y goes from 2 to 2 + 0.5 and stands at 2.25 halfway. An absolute
    // end would pull the object towards the origin.
    tweenPosition(o, {0, 0.5f, 0}, 1).setRelative().setEase(Ease::Linear);
    // The given start replaces the current scale of 1, so the halfway scale is 1 and not 1.5.
    tweenLocalScale(o, {2, 2, 2}, 1).setFrom(Vec3{0, 0, 0}).setEase(Ease::Linear);
    std::string text = "ab";
    tweenText(
        o, [&] { return text; }, [&](std::string s) { text = std::move(s); }, "cd", 1)
        .setRelative();
    // For text, relative means appended: the goal is "abcd" and the existing "ab" is kept. Half
    // the time reveals one of the two new characters.
    runUntil(0.5);
    expectNear(o.position(), {1, 2.25f, 3});
    expectNear(o.localScale(), {1, 1, 1});
    EXPECT_EQ(text, "abc");
    runUntil(1);
    expectNear(o.position(), {1, 2.5f, 3});
    EXPECT_EQ(text, "abcd");
}

TEST_F(TweenTest, AlphaTweenLeavesTheOtherChannelsToWhoeverSetsThem) {
    SceneObject& o = world.createObject("o");
    Color c{1, 0.5f, 0.25f, 0};
    tweenAlpha(
        o, [&] { return c; }, [&](Color x) { c = x; }, 1, 1)
        .setEase(Ease::Linear);
    runUntil(0.5);
    // This change survives only if the setter is fed a freshly read colour with a new alpha. A
    // colour kept from the tween's start would put red back to 1 on the next frame.
    c.r = 0.2f;
    runUntil(0.75);
    EXPECT_EQ(c.r, 0.2f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_NEAR(c.a, 0.75f, 1e-5);
}

TEST_F(TweenTest, ColourTweenMovesEveryChannel) {
    SceneObject& o = world.createObject("o");
    Color c{1, 1, 1, 0};
    tweenColor(
        o, [&] { return c; }, [&](Color x) { c = x; }, Color{0, 0.5f, 1, 1}, 1)
        .setEase(Ease::Linear);
    // At a quarter of the time red has gone from 1 to 0.75 and green from 1 to 0.875. Blue starts
    // at its end value and must stay there.
    runUntil(0.25);
    EXPECT_NEAR(c.r, 0.75f, 1e-5);
    EXPECT_NEAR(c.g, 0.875f, 1e-5);
    EXPECT_NEAR(c.b, 1, 1e-5);
    EXPECT_NEAR(c.a, 0.25f, 1e-5);
}

// Text -----------------------------------------------------------------------------------------

class TextTweenTest : public TweenTest {
protected:
    // 27 UTF-16 units: 25 Chinese characters and one surrogate pair, in three kinds of tag.
    const std::string line =
        "<color=#2e7d32>竹溪村</color>的夏天，<b>蟬聲</b>一陣一陣地響著，<i>風從山那邊吹來</i>😀。";

    // Tweens `text` to `to` and records each string the setter receives. `text` is held by
    // reference and must outlive the tween.
    TweenHandle typeInto(SceneObject& o, std::string& text, std::string to, float duration) {
        return tweenText(
            o, [&text] { return text; },
            [this, &text](std::string s) {
                written.push_back(s);
                text = std::move(s);
            },
            std::move(to), duration);
    }

    // One entry per setter call, in order, so both the intermediate strings and the number of
    // writes can be checked.
    std::vector<std::string> written;
};

TEST_F(TextTweenTest, TypesAtAnEvenPaceWithTagsWholeAndClosed) {
    ASSERT_EQ(RichText(line).length(), 27);
    SceneObject& o = world.createObject("o");
    std::string text;
    const TweenHandle h = typeInto(o, text, line, 2.7f);
    // 27 units in 2.7 s make ten units a second, so 0.2 s shows two. No curve is set, so the even
    // pace is the text tween's default.
    runUntil(0.2, kFrame);
    EXPECT_EQ(text, "<color=#2e7d32>竹溪</color>");
    runUntil(0.5, kFrame);
    EXPECT_EQ(text, "<color=#2e7d32>竹溪村</color>的夏");
    runUntil(1, kFrame);
    EXPECT_EQ(text, "<color=#2e7d32>竹溪村</color>的夏天，<b>蟬聲</b>一");
    runUntil(2.5, kFrame);  // 25 units: the surrogate pair waits for its second unit
    EXPECT_EQ(
        text,
        "<color=#2e7d32>竹溪村</color>的夏天，<b>蟬聲</b>一陣一陣地響著，<i>風從山那邊吹來</i>");
    runUntil(2.7, kFrame);
    EXPECT_EQ(text, line);
    EXPECT_TRUE(h.isComplete());
    // Nothing written ever held a piece of a tag or an unclosed one.
    const std::regex tag("</?(b|i|color|size)(=[^>]+)?>");
    // The final strings alone could hide a bad frame in between, so all the writes are examined.
    for (const std::string& s : written) {
        const std::string plain = std::regex_replace(s, tag, "");
        // The line's own text has none of these characters, so one left after the whole tags are
        // removed belongs to a broken tag.
        EXPECT_EQ(plain.find_first_of("<>="), std::string::npos) << s;
        // Opening and closing tags come in pairs, so an odd count means that one was left open.
        EXPECT_EQ(std::distance(std::sregex_iterator(s.begin(), s.end(), tag), {}) % 2, 0) << s;
    }
    // One write per unit revealed (and one of the empty start), not one per frame.
    EXPECT_EQ(written.size(), 28u);
}

TEST_F(TextTweenTest, ErasesFromTheEndAndReplacesWhatDiffers) {
    SceneObject& o = world.createObject("o");
    std::string text = line;
    // Erasing 27 units in 1 s has removed 13.5 by half time, and only whole units count, so 14
    // remain.
    typeInto(o, text, "", 1);
    runUntil(0.5);
    EXPECT_EQ(text, "<color=#2e7d32>竹溪村</color>的夏天，<b>蟬聲</b>一陣一陣地");  // 27 - 13
    runUntil(1);
    EXPECT_EQ(text, "");

    // "竹林" to "竹溪村": one character goes, then two come.
    text = "竹林";
    // Three edits in 0.75 s take 0.25 s each: remove the second character, then add two. The first
    // character is common to both strings and is never erased.
    typeInto(o, text, "竹溪村", 0.75f);
    runUntil(1.25);
    EXPECT_EQ(text, "竹");
    runUntil(1.5);
    EXPECT_EQ(text, "竹溪");
    runUntil(1.75);
    EXPECT_EQ(text, "竹溪村");
}

// Timelines ------------------------------------------------------------------------------------

TEST_F(TweenTest, TimelinePlacesTweensAndCallbacksAtTheirTimes) {
    SceneObject& o = world.createObject("o");
    std::vector<double> calls;
    int completions = 0;
    // append() places the second x tween at the end reached so far, 1 s. join() starts the y tween
    // together with it, so y runs from 1 s to 1.5 s.
    const TimelineHandle timeline =
        makeTimeline(o)
            .insert(0, tweenLocalPosition(o, VectorAxis::X, 1, 1).setEase(Ease::Linear))
            .append(tweenLocalPosition(o, VectorAxis::X, 3, 1).setEase(Ease::Linear))
            .join(tweenLocalPosition(o, VectorAxis::Y, 2, 0.5f).setEase(Ease::Linear))
            .insertCallback(0.5f, [&] { calls.push_back(world.time().time); })
            .setOnComplete([&] { ++completions; });
    // The length is where the last tween ends, not the sum of the three durations, 2.5.
    EXPECT_FLOAT_EQ(timeline.length(), 2);
    runUntil(0.5);
    expectNear(o.localPosition(), {0.5f, 0, 0});
    // The exact comparison of times works because eighths add up without rounding.
    EXPECT_EQ(calls, std::vector<double>{0.5});
    runUntil(1.25);
    expectNear(o.localPosition(), {1.5f, 1, 0});  // the second x tween starts from 1
    runUntil(1.75);
    expectNear(o.localPosition(), {2.5f, 2, 0});
    EXPECT_TRUE(timeline.isActive());
    runUntil(2);
    expectNear(o.localPosition(), {3, 2, 0});
    EXPECT_TRUE(timeline.isComplete());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TweenTest, TimelineDelayAndTweenDelayAddUp) {
    SceneObject& o = world.createObject("o");
    float v = 0;
    const TimelineHandle timeline =
        makeTimeline(o).insert(0.25f, tweenValue(o, v, 1, 1).setDelay(0.25f)).setDelay(0.5f);
    // The three waits add up: 0.5 for the timeline, 0.25 for the insert position and 0.25 for the
    // tween itself, so v starts to move at 1 s.
    runUntil(1);
    EXPECT_EQ(v, 0);
    runUntil(1.5);
    EXPECT_NEAR(v, 0.5f, 1e-5);
    // The length covers the insert position, the tween's delay and its duration, 0.25 + 0.25 + 1.
    // The timeline's own delay is not part of it.
    EXPECT_FLOAT_EQ(timeline.length(), 1.5f);
}

// One second of nothing, then the scale from 0 to 1 over a second on the default curve, with
// the whole two seconds eased as one.
TEST_F(TweenTest, TimelineCurveRunsTheWholeTimelinesTime) {
    // The test keeps its own copies of the three curves, so expected values do not depend on
    // evaluate().
    const auto outQuad = [](double t) { return 1 - (1 - t) * (1 - t); };
    const double s = 1.70158;
    const auto outBack = [s](double u) {
        return 1 + (s + 1) * std::pow(u - 1, 3) + s * (u - 1) * (u - 1);
    };
    const auto inBack = [s](double u) { return (s + 1) * u * u * u - s * u * u; };
    struct Case {
        const char* name;
        // Without a value setEase() is not called, which checks that a timeline's time runs evenly
        // by default while its tweens still ease on their own.
        std::optional<Ease> ease;
        double at;
        double scale;
    };
    // The timeline curve first turns elapsed time into timeline time, and the tween then applies
    // its own curve. For out-back at 0.5 s, u is 0.25 and the curve gives about 0.817, so timeline
    // time is 1.635 and the tween is 0.635 s in. In-back at 1 s gives about -0.175 and must leave
    // the scale at 0.
    const Case cases[] = {
        {"linear time, before the tween", std::nullopt, 1, 0},
        {"linear time", std::nullopt, 1.5, outQuad(0.5)},
        // Timeline time 2 * 0.765625: the tween is 0.53125 s in.
        {"out-bounce", Ease::OutBounce, 1, outQuad(0.53125)},
        {"out-back", Ease::OutBack, 0.5, outQuad(2 * outBack(0.25) - 1)},
        // In-back first runs the timeline's time below 0.
        {"in-back, early", Ease::InBack, 1, 0},
        {"in-back", Ease::InBack, 1.875, outQuad(2 * inBack(0.9375) - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = world.createObject("base");
        o.setLocalScale({0, 0, 0});
        TimelineHandle timeline = makeTimeline(o).insert(1, tweenLocalScale(o, {1, 1, 1}, 1));
        if (c.ease) {
            timeline.setEase(*c.ease);
        }
        const double t0 = world.time().time;
        runUntil(t0 + c.at);
        EXPECT_NEAR(o.localScale().x, c.scale, 1e-4);
        // Whatever the curve did on the way, the whole takes 2 s and ends exactly on the end
        // value.
        runUntil(t0 + 2);
        EXPECT_EQ(o.localScale(), (Vec3{1, 1, 1}));
        EXPECT_TRUE(timeline.isComplete());
        world.destroy(o);
        world.step(kEighth);
    }
}

TEST_F(TweenTest, OvershootingTimelineCurveHoldsTweensAtTheirEnds) {
    SceneObject& o = world.createObject("base");
    o.setLocalScale({0, 0, 0});
    makeTimeline(o).insert(1, tweenLocalScale(o, {1, 1, 1}, 1)).setEase(Ease::OutBack);
    // Out-back passes the timeline's end at 1 + 2.70158 (u - 1)^3 + 1.70158 (u - 1)^2 = 1, that
    // is u = 1 - 1.70158 / 2.70158 (0.74 s of 2 s); it then swings back to the end.
    float highest = 0;
    // Negative means not reached yet, so only the first arrival is recorded and later frames at 1
    // do not overwrite it.
    double reachedAt = -1;
    while (world.time().time < 2 - 1e-9) {
        world.step(1.0f / 64);
        highest = std::max(highest, o.localScale().x);
        if (reachedAt < 0 && o.localScale().x == 1) {
            reachedAt = world.time().time;
        }
    }
    // Exact, because timeline time beyond 2 s must leave the tween at its end and not extrapolate
    // or swing past it.
    EXPECT_EQ(highest, 1);
    EXPECT_NEAR(reachedAt, 2 * (1 - 1.70158 / 2.70158), 1.0 / 64);
}

// An outbound tween and a return tween on one property, cycle after cycle.
TEST_F(TweenTest, LoopingTimelineHandsThePropertyFromTweenToTween) {
    struct Case {
        LoopType type;
        std::vector<std::pair<double, float>> samples;
    };
    // A cycle lasts 2 s. On restart the value returns to 0 at 2 s although the property was just
    // at 0.5, so the first tween keeps the start it read in the first cycle. In yoyo 2.25 s is
    // timeline time 1.75, three quarters into the return tween: 1 - 0.5 * 0.75 = 0.625.
    const Case cases[] = {
        {LoopType::Restart,
         {{0.5, 0.5f}, {1.5, 0.75f}, {2, 0}, {2.25, 0.25f}, {3.5, 0.75f}, {4.5, 0.5f}}},
        // The second cycle plays backwards: the return tween first, then the outbound one.
        {LoopType::Yoyo,
         {{0.5, 0.5f}, {1.5, 0.75f}, {2, 0.5f}, {2.25, 0.625f}, {2.75, 0.875f}, {3.5, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type == LoopType::Restart ? "restart" : "yoyo");
        SceneObject& o = world.createObject("swing");
        float v = 0;
        int passes = 0;
        const double t0 = world.time().time;
        makeTimeline(o)
            .insert(0, tweenValue(o, v, 1, 1))
            .insert(1, tweenValue(o, v, 0.5f, 1))
            .insertCallback(1, [&] { ++passes; })
            .setLoops(-1, c.type);
        for (const auto& [t, expected] : c.samples) {
            runUntil(t0 + t);
            EXPECT_NEAR(v, expected, 1e-5) << "at " << t;
        }
        // Restart passes the callback at 1 s and 3 s. Yoyo also passes it at 3 s, this time
        // running backwards, so a backward crossing counts as well.
        EXPECT_EQ(passes, 2);  // once a cycle
        world.destroy(o);
        world.step(kEighth);
    }
}

// A frame that carries the time back across the hand-over leaves the earlier tween showing.
TEST_F(TweenTest, BackwardFrameAcrossAHandOverShowsTheEarlierTween) {
    SceneObject& o = world.createObject("swing");
    float v = 0;
    makeTimeline(o)
        .insert(0, tweenValue(o, v, 1, 1))
        .insert(1, tweenValue(o, v, 0.5f, 1))
        .setLoops(2, LoopType::Yoyo);
    // Six frames of 0.4375 s reach 2.625 s, and the second cycle mirrors that to 4 - 2.625 =
    // 1.375.
    runUntil(2.625, 7.0f / 16);  // timeline time 1.375, playing backwards
    EXPECT_NEAR(v, 1 - 0.5f * 0.375f, 1e-5);
    // This one frame moves from the later tween into the earlier one. The later tween starts from
    // 1, so a result of 1 would mean that its start had been written over the earlier tween's
    // 0.9375.
    world.step(7.0f / 16);  // timeline time 0.9375
    EXPECT_NEAR(v, 0.9375f, 1e-5);
}

TEST_F(TweenTest, CallbacksOnlyTimelineAndEmptyTimeline) {
    SceneObject& o = world.createObject("o");
    std::vector<std::string> calls;
    // The interval moves the timeline's end to 0.5 s, where the appended callback lands. The
    // callback at 0.25 s is added last but must run first, because position and not order of
    // insertion decides.
    makeTimeline(o)
        .appendInterval(0.5f)
        .appendCallback([&] { calls.push_back("after interval"); })
        .insertCallback(0.25f, [&] { calls.push_back("quarter"); });
    int emptyDone = 0;
    // With nothing to play, the timeline still completes, and it does so on the first step.
    makeTimeline(o).setOnComplete([&] { ++emptyDone; });
    world.step(kEighth);
    EXPECT_EQ(emptyDone, 1);
    EXPECT_TRUE(calls.empty());
    runUntil(0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"quarter", "after interval"}));
}

// Lifetime ---------------------------------------------------------------------------------------

TEST_F(TweenTest, TweensOfADestroyedObjectAreDroppedSilently) {
    SceneObject& o = world.createObject("o");
    SceneObject& other = world.createObject("other");
    float v = 0, w = 0;
    int writes = 0, completions = 0;
    const TweenHandle tween = tweenFloat(
                                  o, [&] { return v; },
                                  [&](float x) {
                                      v = x;
                                      ++writes;
                                  },
                                  1, 1)
                                  .setOnComplete([&] { ++completions; });
    tweenLocalPosition(o, {5, 5, 5}, 1);  // its accessors would touch the freed object
    const TimelineHandle timeline =
        makeTimeline(o).insert(0, tweenValue(o, w, 1, 1)).setOnComplete([&] { ++completions; });
    // A tween bound to `o` in a timeline bound to another object: only the tween goes.
    float u = 0;
    // The handle is kept so that the tween's state can be read after it has been inserted into the
    // timeline.
    TweenHandle child = tweenValue(o, u, 1, 1);
    const TimelineHandle survivor = makeTimeline(other).insert(0, child);
    runUntil(0.5);
    world.destroy(o);
    // Taken after the destruction but before the next step, so even a single late write would show
    // up.
    const int writesBefore = writes;
    runUntil(2);
    EXPECT_EQ(writes, writesBefore);
    EXPECT_EQ(v, 0.75f);  // out-quad at half time
    EXPECT_EQ(w, 0.5f);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tween.state(), TweenState::Killed);
    EXPECT_EQ(timeline.state(), TweenState::Killed);
    EXPECT_EQ(child.state(), TweenState::Killed);
    EXPECT_EQ(u, 0.5f);
    // Losing its only tween neither kills this timeline nor cuts it short: it completes without
    // it.
    EXPECT_TRUE(survivor.isComplete());
    EXPECT_EQ(runner.activeCount(), 0u);
}

TEST_F(TweenTest, ObjectDestroyedDuringTheFrameLosesItsTweensThatFrame) {
    SceneObject& o = spawn("o");
    float v = 0;
    tweenValue(o, v, 1, 1);
    // The hook runs inside world.step(), which makes the destruction happen in mid-frame and not
    // between frames as in the test above.
    rec(o).onHook = [&](Recorder& r, std::string_view hook) {
        if (hook == "update" && world.time().time >= 0.5 - 1e-9) {
            world.destroy(r.object());
        }
    };
    runUntil(1);
    EXPECT_EQ(v, 0.375f);  // the frame that reached 0.5 s destroyed it before tweens advanced
}

TEST_F(TweenTest, OwnerDisabledKillsItsTweensWhereTheyStand) {
    struct Case {
        const char* name;
        // Receives the world, the host object and the owning component, so a case can act on any
        // of the three.
        std::function<void(World&, SceneObject&, Recorder&)> interrupt;
        bool killed;
    };
    // The target stays alive in all cases, so whatever stops a tween here comes through its owner
    // and not through the object it is bound to.
    const Case cases[] = {
        {"left alone", [](World&, SceneObject&, Recorder&) {}, false},
        {"disabled", [](World&, SceneObject&, Recorder& r) { r.setEnabled(false); }, true},
        {"disabled and enabled again in one frame",
         [](World&, SceneObject&, Recorder& r) {
             // By the next step the owner is enabled again, so looking at its state only when
             // tweens advance would miss this. The disabling itself has to count.
             r.setEnabled(false);
             r.setEnabled(true);
         },
         true},
        {"its object deactivated", [](World&, SceneObject& o, Recorder&) { o.setActive(false); },
         true},
        {"destroyed", [](World& w, SceneObject&, Recorder& r) { w.destroy(r); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& target = world.createObject("target");
        SceneObject& host = spawn("host");
        float v = 0, w = 0;
        int completions = 0;
        const TweenHandle tween =
            tweenValue(target, v, 1, 1).setOwner(rec(host)).setOnComplete([&] { ++completions; });
        const TimelineHandle timeline = makeTimeline(target)
                                            .insert(0, tweenValue(target, w, 1, 1))
                                            .setOwner(rec(host))
                                            .setOnComplete([&] { ++completions; });
        const double t0 = world.time().time;
        runUntil(t0 + 0.5);
        // Happens between frames at exactly half time, so both values should stay at 0.5 when the
        // tweens are killed.
        c.interrupt(world, host, rec(host));
        runUntil(t0 + 2);
        if (c.killed) {
            EXPECT_EQ(v, 0.5f);
            EXPECT_EQ(w, 0.5f);
            EXPECT_EQ(completions, 0);
            EXPECT_EQ(tween.state(), TweenState::Killed);
            EXPECT_EQ(timeline.state(), TweenState::Killed);
        } else {
            EXPECT_EQ(v, 1);
            EXPECT_EQ(w, 1);
            // One completion from the tween and one from the timeline. The killed cases report
            // neither.
            EXPECT_EQ(completions, 2);
        }
        world.destroy(target);
        world.destroy(host);
        world.step(kEighth);
    }
}

TEST_F(TweenTest, OwnerDisabledBeforeTheTweenWasMadeDoesNotKillIt) {
    SceneObject& host = spawn("host");
    // Only a disabling that comes after setOwner() kills. An owner that was off from the start
    // leaves the tween running to its end.
    rec(host).setEnabled(false);
    float v = 0;
    tweenValue(host, v, 1, 1).setOwner(rec(host));
    runUntil(1);
    EXPECT_EQ(v, 1);
}

TEST_F(TweenTest, HandlesKillAndReportSafelyAfterTheTweenIsGone) {
    TweenHandle none;
    EXPECT_FALSE(none.isActive());
    EXPECT_FALSE(none.isComplete());
    // A handle that refers to no tween accepts setters and kill() and does nothing, and setters
    // can still be chained on it.
    none.setEase(Ease::InBack).kill(true);

    SceneObject& o = world.createObject("o");
    float a = 0, b = 0;
    int completions = 0;
    TweenHandle stopped = tweenValue(o, a, 1, 1).setOnComplete([&] { ++completions; });
    TweenHandle finished = tweenValue(o, b, 1, 1).setDelay(5).setOnComplete([&] { ++completions; });
    runUntil(0.5);
    // Without the complete flag the value stays where it is, 0.5, and completion is not reported.
    stopped.kill();
    finished.kill(true);  // before it has started: it starts and ends at once
    // Checked before any further step: kill(true) writes the end value and reports completion
    // within the call, despite the 5 s delay.
    EXPECT_EQ(b, 1);
    EXPECT_EQ(completions, 1);
    runUntil(3);
    EXPECT_EQ(a, 0.5f);
    EXPECT_EQ(stopped.state(), TweenState::Killed);
    EXPECT_FALSE(stopped.isActive());
    EXPECT_TRUE(finished.isComplete());
    EXPECT_EQ(runner.activeCount(), 0u);
    // Killing again changes nothing in either direction: the finished tween does not complete
    // twice, and the stopped one does not jump to its end.
    finished.kill(true);
    stopped.kill(true);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(a, 0.5f);
}

TEST_F(TweenTest, TweenCanKillItselfFromItsOwnSetter) {
    SceneObject& o = world.createObject("o");
    float v = 0;
    int writes = 0;
    // Declared ahead of the tween so that the setter can capture it by reference. It is assigned
    // before the first step, and the setter is not called earlier than that.
    TweenHandle h;
    h = tweenFloat(
            o, [&] { return v; },
            [&](float x) {
                v = x;
                ++writes;
                if (x >= 0.5f) {
                    h.kill();
                }
            },
            1, 1)
            .setEase(Ease::Linear);
    runUntil(2);
    EXPECT_EQ(v, 0.5f);
    // The writes are 0.125, 0.25, 0.375 and 0.5. The kill inside the fourth takes effect at once,
    // with no write after it although the run goes on to 2 s.
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(h.state(), TweenState::Killed);
}

TEST_F(TweenTest, KillingATimelineWithCompleteShowsItsEnd) {
    SceneObject& o = world.createObject("o");
    float v = 0, w = 0;
    int calls = 0;
    // The handle is kept to show that a tween inside a timeline reports its own completion.
    const TweenHandle late = tweenValue(o, w, 2, 1);
    TimelineHandle timeline =
        makeTimeline(o).insert(0, tweenValue(o, v, 1, 1)).insert(3, late).insertCallback(2, [&] {
            ++calls;
        });
    runUntil(0.5);
    // At 0.5 s the first tween is halfway, while the callback at 2 s and the tween at 3 s are
    // still ahead. Completing passes through all of them, so the callback runs once and the late
    // tween starts and ends within the call.
    timeline.kill(true);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(timeline.isComplete());
    EXPECT_TRUE(late.isComplete());
}

}  // namespace
}  // namespace platform
