/*
 * Drives Floater components through simulated frames and compares positions, scales and colours
 * with values computed from the platform's ease functions. Each test sets up an inactive object,
 * switches it on to start the swing and steps the clock; the tables run row after row in one
 * world, so a row destroys its object before the next begins. Where an expected start time is
 * random, a twin source with the same seed repeats the draw. Counts of active tweens and pending
 * delayed calls show how many cycles are running.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "animation/floater.h"
#include "animation/in_out.h"
#include "animation/animation_test_support.h"
#include "app/game_fixture.h"
#include "platform/tween/ease.h"
#include "platform/ui/graphic.h"

namespace zhuxi::test {
namespace {

using platform::Color;
using platform::Ease;
using platform::SceneObject;
using platform::Vec3;
using Kind = Floater::Type;
using Curve = Floater::Type2;
using End = Floater::Type3;

// An empty `e` stands for the platform's default curve, so `ease({}, 0.5)` is that curve's value
// halfway through a tween.
float ease(std::optional<Ease> e, double t) {
    return platform::evaluate(e.value_or(platform::kDefaultEase), static_cast<float>(t));
}

class FloaterTest : public GameTest {
protected:
    FloaterTest() { registerGame(); }

    /// An inactive object with a Floater that lifts it by `rise` (relative) every `time` s.
    Floater& lifter(const std::string& name, float time, float rise = 1) {
        SceneObject& o = world.createObject(name);
        // Switched off before the component is added, so that the fields below are in place when
        // activation starts the Floater.
        o.setActive(false);
        o.setPosition({3, 4, 0});
        auto& f = o.addComponent<Floater>();
        f.TheAnime = Kind::位移;
        // Relative: `end_pos` is an offset from the start, so a rise of 1 swings y between 4 and
        // 5.
        f.TheBegin = End::相對;
        f.end_pos = {0, rise, 0};
        f.time = time;
        return f;
    }
    /// An InOut on the same object that scales, leaving the position to the Floater.
    InOut& addInOut(SceneObject& o, float time, float randTime, float delay = 0) {
        auto& io = o.addComponent<InOut>();
        io.TheAnime = InOut::Type::縮放;
        io.time = time;
        io.The_rand_time = randTime;
        io.delay_time = delay;
        // Keeps the object, and the Floater on it, alive after a back run.
        io.Die = false;
        return io;
    }
    void frames(int n) { step(n * kDt); }
    // Height above the y of 4 that lifter() starts from; 0 means that no cycle has moved the
    // object yet.
    static float lift(const Floater& f) { return f.object().position().y - 4; }
};

// With a half cycle of 1 s the object is halfway up at frame 30, at the top at 60 and halfway down
// at 90. The second cycle, due at frame 120, is halfway up at 150 and at the top at 180.
TEST_F(FloaterTest, WithoutInOutItRisesSinksAndStartsTheNextCycleOnItsOwn) {
    Floater& f = lifter("Cloud", 1, 0.5f);
    f.object().setActive(true);
    frames(30);
    EXPECT_NEAR(lift(f), 0.5f * ease({}, 0.5), 1e-4);
    frames(30);
    EXPECT_NEAR(lift(f), 0.5f, 1e-4);
    frames(30);
    EXPECT_NEAR(lift(f), 0.5f - 0.5f * ease({}, 0.5), 1e-4);
    // The next cycle is started by a call due at 2 s; made during that frame, its tweens may
    // run up to one frame ahead.
    frames(60);
    EXPECT_GE(lift(f), 0.5f * ease({}, 0.5) - 1e-4) << "the next cycle started at 2 s";
    EXPECT_LE(lift(f), 0.5f * ease({}, 0.5 + kDt) + 1e-4);
    EXPECT_EQ(tweens.activeCount(), 1u) << "one chain";
    frames(30);
    // A cycle that runs a frame ahead has already begun to sink here, by one frame's worth of the
    // return curve; hence a lower bound instead of an exact height.
    EXPECT_GE(lift(f), 0.5f - 0.5f * ease({}, kDt) - 1e-4);
}

struct StartCase {
    const char* name;
    /// The object's InOut: none, or its time, random time and delay.
    bool inOut;
    float time, randTime, delay;
    // Expected value of Wait_InOut_Randtime right after activation: true when the InOut, not the
    // Floater's own timer, has to start the first cycle.
    bool waits;
};

TEST_F(FloaterTest, WhoStartsTheCyclesDependsOnTheInOut) {
    const std::vector<StartCase> cases = {
        {"no InOut: at once", false, 0, 0, 0, false},
        {"InOut without random time: after its time and delay", true, 0.5f, 0, 1, false},
        {"InOut with random time: as its first run ends", true, 0.5f, 0.2f, 0, true},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reseeded for each row, so that the twin's first draw equals the one the InOut makes for
        // its appear run.
        random.reseed(7);
        platform::Random twin(7);
        Floater& f = lifter("Cloud", 1);
        double startsAt = 0;
        if (c.inOut) {
            addInOut(f.object(), c.time, c.randTime, c.delay);
            // Mirrors the InOut's own rule, time plus a draw but at least 0.1 s. Without random
            // time the wait is plain addition: 0.5 + 1 = 1.5 s, which is frame 90.
            startsAt = c.randTime > 0 ? std::max(0.1f, c.time + twin.range(-c.randTime, c.randTime))
                                      : c.time + c.delay;
        }
        f.object().setActive(true);
        EXPECT_EQ(f.Wait_InOut_Randtime, c.waits);
        int k = 0;
        // The limit of 200 frames turns a cycle that never starts into a failed comparison instead
        // of an endless loop.
        while (lift(f) == 0 && k < 200) {
            frames(1);
            ++k;
        }
        EXPECT_EQ(k, frameAt(startsAt)) << "first cycle due at " << startsAt << " s";
        world.destroy(f.object());
        frames(1);
    }
}

TEST_F(FloaterTest, EachRunOfAnInOutWithRandomTimeStartsOneMoreChain) {
    // A half cycle of 5 s outlasts the 3.4 s of this test, so each chain holds exactly one tween
    // throughout and the number of active tweens equals the number of chains once the InOut's own
    // tweens are over.
    Floater& f = lifter("Cloud", 5);
    InOut& io = addInOut(f.object(), 0.3f, 0.2f);
    f.object().setActive(true);
    ASSERT_TRUE(f.Wait_InOut_Randtime);
    // The appear run lasts 0.3 s give or take 0.2, so 0.9 s is past its end whatever is drawn. The
    // later steps leave similar room, the last one for the delay as well.
    step(0.9);
    EXPECT_EQ(tweens.activeCount(), 1u) << "the appear run started the first chain";
    EXPECT_GT(lift(f), 0);

    io.Back();
    step(1);
    EXPECT_EQ(tweens.activeCount(), 2u) << "the back run started a second";

    // A delayed run is a silent run and then the real one: two more.
    io.delay_time = 0.5f;
    io.Run_Anime();
    step(1.5);
    EXPECT_EQ(tweens.activeCount(), 4u);
}

struct FloorCase {
    const char* name;
    float time, randTime;
};

TEST_F(FloaterTest, HalfCycleIsNeverBelowATenthOfASecond) {
    for (const FloorCase& c :
         {FloorCase{"short", 0.05f, 0}, FloorCase{"drawn short", 0.2f, 0.3f}}) {
        SCOPED_TRACE(c.name);
        // For the drawn row the seed must give an offset of -0.1 or less, since 0.2 - 0.1 already
        // meets the floor of 0.1 s. The fixed row accepts the first seed.
        random.reseed(seedWhere([&](platform::Random& r) {
            return r.range(-c.randTime, c.randTime) <= -0.1f || c.randTime == 0;
        }));
        Floater& f = lifter("Cloud", c.time);
        f.The_rand_time = c.randTime;
        f.object().setActive(true);
        // With the half cycle held at 0.1 s, that is 6 frames, 3 frames are half the way.
        // Unfloored, the 0.05 s row would already be at the top.
        frames(3);
        EXPECT_NEAR(lift(f), ease({}, 0.5), 1e-3) << "halfway up at 0.05 s";
        frames(3);
        EXPECT_NEAR(lift(f), 1, 1e-4) << "at the top at 0.1 s, where the return tween starts";
        world.destroy(f.object());
        frames(1);
    }
}

struct UiEndCase {
    const char* name;
    bool ui;
    End end;
    Vec3 expected;
};

TEST_F(FloaterTest, AbsoluteUiEndIsShiftedByHalfTheScreenOnce) {
    // The odd width shows that the half is a whole number: 1081 / 2 counts as 540, not 540.5. With
    // 1920 / 2 = 960 the end {0, 100, 0} becomes {540, 1060, 0}.
    world.setScreenSize({1081, 1920});
    const std::vector<UiEndCase> cases = {
        {"UI, absolute", true, End::絕對, {540, 1060, 0}},
        {"UI, relative", true, End::相對, {0, 100, 0}},
        {"scene object, absolute", false, End::絕對, {0, 100, 0}},
    };
    for (const UiEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = world.createObject("Mark");
        o.setActive(false);
        if (c.ui) {
            o.makeRect();
        }
        auto& f = o.addComponent<Floater>();
        // The object scales, yet its `end_pos` is still shifted: the adjustment does not depend on
        // the kind of animation.
        f.TheAnime = Kind::縮放;
        f.TheBegin = c.end;
        f.end_pos = {0, 100, 0};
        o.setActive(true);
        EXPECT_EQ(f.end_pos, c.expected);
        // The shift is written into the field itself, so doing it at every activation would push
        // the end further away each time.
        o.setActive(false);
        o.setActive(true);
        EXPECT_EQ(f.end_pos, c.expected) << "not shifted again";
        world.destroy(o);
        frames(1);
    }
}

struct EaseCase {
    const char* name;
    Curve ease;
    // When true the return takes the opposite half of the curve pair, which replays the way out
    // backwards: 2 - OutCirc(t) equals 1 + InCirc(1 - t). When false the return uses the outbound
    // curve again.
    bool sameOut;
    std::optional<Ease> outbound, homeward;
};

TEST_F(FloaterTest, EaseTableGivesBothHalvesTheirCurves) {
    // The rows are not one pattern: the slow bounce goes out on InBounce, but the slow shake goes
    // out on OutElastic. InOutBounce has no opposite half and serves both ways.
    const std::vector<EaseCase> cases = {
        {"none", Curve::無, true, std::nullopt, std::nullopt},
        {"slow to fast", Curve::由慢到快, true, Ease::InCirc, Ease::OutCirc},
        {"slow to fast, own curve", Curve::由慢到快, false, Ease::InCirc, Ease::InCirc},
        {"fast to slow", Curve::由快到慢, true, Ease::OutCirc, Ease::InCirc},
        {"slow bounce", Curve::由慢跳到快跳, true, Ease::InBounce, Ease::OutBounce},
        {"fast bounce, own curve", Curve::由快跳到慢跳, false, Ease::OutBounce, Ease::OutBounce},
        {"slow shake", Curve::由慢震到快震, true, Ease::OutElastic, Ease::InElastic},
        {"fast shake, own curve", Curve::由快震到慢震, false, Ease::InElastic, Ease::InElastic},
        {"jumping about", Curve::亂跳, true, Ease::InOutBounce, Ease::InOutBounce},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = world.createObject("Pulse");
        o.setActive(false);
        auto& f = o.addComponent<Floater>();
        f.TheAnime = Kind::縮放;
        f.end_sca = {2, 2, 2};
        f.time = 1;
        f.TheEase = c.ease;
        f.SameOut = c.sameOut;
        o.setActive(true);
        // 24 frames are 0.4 of the 1 s way out; the 60 that follow lead to 1.4 s, the same 0.4
        // into the return.
        frames(24);
        EXPECT_NEAR(o.localScale().x, 1 + ease(c.outbound, 0.4), 1e-3) << "outbound";
        frames(60);
        EXPECT_NEAR(o.localScale().x, 2 - ease(c.homeward, 0.4), 1e-3) << "return";
        world.destroy(o);
        frames(1);
    }
}

TEST_F(FloaterTest, SwitchedOffItStopsWhereItStands) {
    Floater& f = lifter("Boss", 1);
    f.object().setActive(true);
    step(0.5);
    const float stopped = lift(f);
    ASSERT_GT(stopped, 0);
    f.setEnabled(false);
    // Long enough to cover the rest of the rise, the return and the moment at 2 s when another
    // cycle would have been due.
    step(3);
    EXPECT_EQ(lift(f), stopped);
    EXPECT_EQ(tweens.activeCount(), 0u);
    EXPECT_EQ(world.delayedCalls().pending(), 0u) << "no next cycle";
}

// One kind of animation. `build` sets the pose and the end value while the object is inactive,
// `read` returns the animated value as components, and `rest` and `far` are the two ends of the
// swing.
struct KindCase {
    const char* name;
    Kind kind;
    End end;
    std::function<void(SceneObject&, Floater&)> build;
    std::function<std::vector<float>(SceneObject&)> read;
    std::vector<float> rest, far;
};

TEST_F(FloaterTest, EachKindSwingsBetweenRestAndEnd) {
    const auto colour = [](SceneObject& o) { return v(colourTargetOf(o)->color); };
    const auto position = [](SceneObject& o) { return v(o.position()); };
    const auto rotation = [](SceneObject& o) { return v(o.eulerAngles()); };
    const std::vector<KindCase> cases = {
        {"colour, absolute", Kind::變色, End::絕對,
         [](SceneObject& o, Floater& f) {
             o.addComponent<platform::UiImage>();
             f.end_col = {1, 0, 0, 0.5f};
         },
         colour, v(Color{1, 1, 1, 1}), v(Color{1, 0, 0, 0.5f})},
        {"colour, relative", Kind::變色, End::相對,
         [](SceneObject& o, Floater& f) {
             o.addComponent<platform::UiImage>();
             f.end_col = {0, 0, 0, -1};
         },
         colour, v(Color{1, 1, 1, 1}), v(Color{1, 1, 1, 0})},
        {"colour, first child's text", Kind::變色, End::絕對,
         [](SceneObject& o, Floater& f) {
             // The object itself has no graphic, so the colour has to be found on its first child.
             o.world().createObject("Label", &o).addComponent<platform::UiText>().color = {
                 0.2f, 0.4f, 0.6f, 1};
             f.end_col = {1, 1, 1, 1};
         },
         colour, v(Color{0.2f, 0.4f, 0.6f, 1}), v(Color{1, 1, 1, 1})},
        {"position, absolute", Kind::位移, End::絕對,
         [](SceneObject& o, Floater& f) {
             o.setPosition({1, 2, 0});
             f.end_pos = {5, 6, 0};
         },
         position, v(Vec3{1, 2, 0}), v(Vec3{5, 6, 0})},
        {"position, relative", Kind::位移, End::相對,
         [](SceneObject& o, Floater& f) {
             o.setPosition({1, 2, 0});
             f.end_pos = {0, 0.5f, 0};
         },
         position, v(Vec3{1, 2, 0}), v(Vec3{1, 2.5f, 0})},
        // Screen pixels with the origin at the bottom left: the end is given from the centre.
        {"position, UI absolute", Kind::位移, End::絕對,
         [](SceneObject& o, Floater& f) {
             // Half of the 1920 by 1080 screen is added to the end: 100 + 960 = 1060 and 0 + 540 =
             // 540.
             o.makeRect().anchoredPosition = {10, 20};
             f.end_pos = {100, 0, 0};
         },
         position, v(Vec3{10, 20, 0}), v(Vec3{1060, 540, 0})},
        {"scale, relative", Kind::縮放, End::相對,
         [](SceneObject&, Floater& f) {
             f.end_sca = {1, 1, 0};
         },
         [](SceneObject& o) { return v(o.localScale()); }, v(Vec3{1, 1, 1}), v(Vec3{2, 2, 1})},
        {"rotation, absolute", Kind::旋轉, End::絕對,
         [](SceneObject& o, Floater& f) {
             o.setLocalEulerAngles({0, 0, 30});
             f.end_rot = {0, 0, 90};
         },
         rotation, v(Vec3{0, 0, 30}), v(Vec3{0, 0, 90})},
        {"rotation, relative", Kind::旋轉, End::相對,
         [](SceneObject& o, Floater& f) {
             // 30 - 60 = -30, which eulerAngles() reports as 330.
             o.setLocalEulerAngles({0, 0, 30});
             f.end_rot = {0, 0, -60};
         },
         rotation, v(Vec3{0, 0, 30}), v(Vec3{0, 0, 330})},
    };
    world.setScreenSize({1920, 1080});
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = world.createObject("Swing");
        o.setActive(false);
        auto& f = o.addComponent<Floater>();
        f.TheAnime = c.kind;
        f.TheBegin = c.end;
        f.time = 1;
        // Slow to fast both ways: each half barely moves in its first frame.
        f.TheEase = Curve::由慢到快;
        // With this off the return uses the slow start too; the opposite curve would leave the far
        // end fast and miss the tolerance.
        f.SameOut = false;
        // Runs before activation, because the swing takes its rest value from the pose found then.
        c.build(o, f);
        o.setActive(true);
        const auto expectNear = [&](const std::vector<float>& want, const char* when) {
            const std::vector<float> got = c.read(o);
            // A failed ASSERT leaves just this lambda, which is enough to keep the loop below from
            // indexing past the shorter list.
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) {
                // A half just begun has moved by a ten-thousandth of its way.
                const double tolerance = 0.05 + 2e-4 * std::abs(c.far[i] - c.rest[i]);
                // The first frame of this curve covers 1 - sqrt(1 - 1/3600), about 1.4e-4 of the
                // way. For the UI row's 1050 pixels that is 0.15, against a tolerance of 0.26.
                EXPECT_NEAR(got[i], want[i], tolerance) << when << ", component " << i;
            }
        };
        frames(60);
        expectNear(c.far, "at the far end");
        frames(60);
        expectNear(c.rest, "back at rest");
        frames(60);
        expectNear(c.far, "at the far end again");
        world.destroy(o);
        frames(1);
    }
}

TEST_F(FloaterTest, ColourKindWithoutATargetKeepsCycling) {
    SceneObject& o = world.createObject("Bare");
    o.setActive(false);
    auto& f = o.addComponent<Floater>();
    // Two halves of 0.5 s make a cycle of 1 s, the length of each step below. There is no graphic
    // here to colour, but the timer must go on: no pending call would mean a dead chain, two a
    // doubled one.
    f.time = 0.5f;
    o.setActive(true);
    for (int cycle = 0; cycle < 3; ++cycle) {
        step(1);
        EXPECT_EQ(world.delayedCalls().pending(), 1u) << "the next cycle is due";
    }
}

}  // namespace
}  // namespace zhuxi::test
