#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/world_fixture.h"
#include "platform/input/input_script.h"

namespace platform::core_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

ScriptedInput script(std::string_view text) {
    auto parsed = parseInputScript(text);
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    return ScriptedInput(std::move(*parsed));
}

class SuspendTest : public WorldFixture {
protected:
    SuspendTest() {
        world.setPhysics(&stage);
        world.setTweens(&stage);
        world.setRenderer(&stage);
        world.addSuspendObserver([this](bool suspended) { told.push_back(suspended); });
    }

    StageProbe stage{events};
    std::vector<bool> told;
};

TEST_F(SuspendTest, ASuspendedWorldStandsStillAndGoesOnWhereItStood) {
    ScriptedInput input = script("0.05 suspend\n1.05 resume\n");
    world.setInputSource(&input);
    Recorder& o = rec(spawn("O"));
    o.recordPhysics = true;
    o.invoke("Ping", 0.1f);

    steps(3, 0.02f);  // the third frame (run time 0.06) samples the suspension
    ASSERT_TRUE(world.suspended());
    EXPECT_THAT(told, ElementsAre(true));
    const double frozenTime = world.time().time;
    const std::uint64_t frozenFrames = world.time().frameCount;
    EXPECT_NEAR(frozenTime, 0.04, 1e-6);
    take();

    steps(49, 0.02f);  // run time 1.04: still away
    EXPECT_TRUE(world.suspended());
    EXPECT_EQ(world.time().time, frozenTime);
    EXPECT_EQ(world.time().frameCount, frozenFrames);
    // Only the frozen picture is drawn: no physics, no frame step, no delayed call, no tween.
    EXPECT_EQ(take(), Events(49, "draw"));

    world.step(0.1f);  // the frame that resumes: its measured time spans the pause
    EXPECT_FALSE(world.suspended());
    EXPECT_THAT(told, ElementsAre(true, false));
    EXPECT_FLOAT_EQ(world.time().deltaTime, World::kResumeFrameTime);
    EXPECT_DOUBLE_EQ(world.time().time, frozenTime + World::kResumeFrameTime);
    EXPECT_EQ(world.time().frameCount, frozenFrames + 1);
    EXPECT_THAT(take(), Contains("update:O"));

    // The delayed call falls due by game time, 0.1 s after it was made, not by the clock.
    steps(2, 0.02f);
    EXPECT_THAT(take(), Not(Contains("Ping:O")));
    steps(1, 0.02f);
    EXPECT_THAT(take(), Contains("Ping:O"));
    EXPECT_GE(world.time().time, 0.1);
    // The run clock kept the 50 frames away and all of the resuming frame's measured time.
    EXPECT_NEAR(world.runTime() - world.time().time, 50 * 0.02 + 0.1 - World::kResumeFrameTime,
                1e-6);
}

TEST_F(SuspendTest, ABriefSuspensionWithinOneFrameStillTellsTheObservers) {
    ScriptedInput input = script("0.01 suspend\n0.015 resume\n");
    world.setInputSource(&input);
    rec(spawn("O"));
    steps(1, 0.02f);
    EXPECT_FALSE(world.suspended());
    EXPECT_THAT(told, ElementsAre(true, false));
    EXPECT_THAT(take(), Contains("update:O"));
    EXPECT_FLOAT_EQ(world.time().deltaTime, 0.02f);
}

TEST_F(SuspendTest, InputThatArrivesWhileAwayKeepsTheHeldStateButNoPress) {
    ScriptedInput input = script(
        "0.0 suspend\n0.02 down 5 6\n0.04 up 5 6\n0.06 down 7 8\n"
        "0.06 resume\n");
    world.setInputSource(&input);
    std::vector<bool> pressesSeen;
    rec(spawn("O")).onHook = [&](Recorder&, std::string_view hook) {
        if (hook == "update") {
            pressesSeen.push_back(world.input().pointerWentDown());
        }
    };
    steps(5, 0.02f);
    // Frames at 0.02 and 0.04 are away; the press that comes with the resume is seen.
    EXPECT_THAT(pressesSeen, ElementsAre(true, false, false));
    EXPECT_TRUE(world.input().pointerHeld());
    EXPECT_EQ(world.input().pointerPosition(), (Vec2{7, 8}));
}

}  // namespace
}  // namespace platform::core_test
