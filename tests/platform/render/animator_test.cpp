/*
 * Tests an animator that picks a state from int and bool parameters and writes that state's
 * current frame path to the sprite renderer on the same object. The fixture parses one JSON
 * controller, stores it under a key, and the tests attach it to an object, set parameters, step
 * the world and compare the state and sprite shown. Parameter changes show up in these checks
 * after a world step, so each expectation depends on the steps taken before it. Another test loads
 * a controller by name from a folder, and the last one feeds faulty JSON straight to the parser.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/render/animator.h"
#include "platform/render/render_fixture.h"
#include "platform/render/sprite_renderer.h"

namespace platform::render_test {
namespace {

// Facing 1 up, 3 down; negative values and Stop select the standing poses.
constexpr const char* kWalker = R"({
  // comments are allowed in content files
  "parameters": [{"name": "Move", "type": "int", "default": 3},
                 {"name": "Stop", "type": "bool", "default": true}],
  "states": [
    {"name": "StandDown", "frames": ["P/stand_down"]},
    {"name": "StandUp", "frames": ["P/stand_up"]},
    {"name": "WalkDown", "frames": ["P/down1", "P/down2", "P/down3"], "fps": 4},
    {"name": "WalkUp", "frames": ["P/up1", "P/up2"], "fps": 4}
  ],
  "defaultState": "StandDown",
  "transitions": [
    {"from": "*", "to": "StandDown", "when": [{"parameter": "Stop", "equals": true},
                                              {"parameter": "Move", "notEquals": 1}]},
    {"from": "*", "to": "StandUp", "when": [{"parameter": "Stop", "equals": true},
                                            {"parameter": "Move", "equals": 1}]},
    {"from": "*", "to": "StandUp", "when": [{"parameter": "Move", "equals": -1}]},
    {"from": "*", "to": "WalkUp", "when": [{"parameter": "Stop", "equals": false},
                                           {"parameter": "Move", "equals": 1}]},
    {"from": "StandDown", "to": "WalkDown", "when": [{"parameter": "Stop", "equals": false},
                                                     {"parameter": "Move", "greater": 1}]}
  ]
})";

class AnimatorTest : public RenderFixture {
protected:
    AnimatorTest() {
        world.setService<AnimatorControllers>(&controllers);
        auto parsed = parseAnimatorController(kWalker, "walker");
        EXPECT_TRUE(parsed) << parsed.error();
        // player() loads this same key, so the tests built on it need no controller file on disk.
        controllers.put("Player/Player", parsed.value());
    }

    // The world owns the object; callers only hold a reference. The sprite renderer is added
    // alongside the animator because after() reads the shown frame from it.
    SceneObject& player() {
        SceneObject& o = world.createObject("Player");
        o.addComponent<SpriteRenderer>();
        Animator& a = o.addComponent<Animator>();
        a.setController(controllers.load("Player/Player"));
        return o;
    }

    /// The state and the sprite shown after `frames` frame steps of 0.125 s.
    std::string after(SceneObject& o, int frames) {
        for (int i = 0; i < frames; ++i) {
            world.step(0.125f);
        }
        return std::string(o.getComponent<Animator>()->currentState()) + " " +
               o.getComponent<SpriteRenderer>()->sprite.path;
    }

    AnimatorControllers controllers{std::filesystem::path(ZHUXI_TEST_BINARY_DIR) / "animators",
                                    log};
};

TEST_F(AnimatorTest, ParametersChooseStatesAndStatesLoopTheirFrames) {
    SceneObject& p = player();
    Animator& a = *p.getComponent<Animator>();
    EXPECT_EQ(after(p, 1), "StandDown P/stand_down");

    // At 4 frames a second a frame lasts 0.25 s, which is two steps of 0.125 s. Counting from
    // here, steps 1, 3, 5 and 7 show down1, down2, down3 and down1 again.
    a.setBool("Stop", false);  // walking down (Move = 3): 4 frames a second, looping
    EXPECT_EQ(after(p, 1), "WalkDown P/down1");
    EXPECT_EQ(after(p, 2), "WalkDown P/down2");
    EXPECT_EQ(after(p, 2), "WalkDown P/down3");
    EXPECT_EQ(after(p, 2), "WalkDown P/down1");

    // Stop is still false, so the "*" transition to WalkUp matches although the current state is
    // WalkDown.
    a.setInteger("Move", 1);  // from any state
    EXPECT_EQ(after(p, 1), "WalkUp P/up1");
    a.setBool("Stop", true);
    EXPECT_EQ(after(p, 1), "StandUp P/stand_up");
    // Both values are set before the next step. Move = -1 matches the "*" transition to StandUp
    // whatever Stop holds.
    a.setInteger("Move", -1);
    a.setBool("Stop", false);
    EXPECT_EQ(after(p, 3), "StandUp P/stand_up");  // already there: it stays
    // A transition from one state only: not taken from StandUp.
    a.setInteger("Move", 3);
    EXPECT_EQ(after(p, 1), "StandUp P/stand_up");
    // Stop = true with Move = 3 satisfies "notEquals" 1, and that transition starts from "*", so
    // it leaves StandUp where the one to WalkDown could not.
    a.setBool("Stop", true);
    EXPECT_EQ(after(p, 1), "StandDown P/stand_down");
    EXPECT_EQ(a.getInteger("Move"), 3);
    EXPECT_TRUE(a.getBool("Stop"));
}

TEST_F(AnimatorTest, DisabledItHoldsItsFrameAndANewControllerStartsAfresh) {
    SceneObject& p = player();
    Animator& a = *p.getComponent<Animator>();
    a.setBool("Stop", false);
    EXPECT_EQ(after(p, 3), "WalkDown P/down2");
    // Four steps are 0.5 s, two frames' worth. A running animator would have gone from down2 past
    // down3 to down1, so an unchanged sprite shows that time stood still.
    a.setEnabled(false);
    EXPECT_EQ(after(p, 4), "WalkDown P/down2");
    a.setEnabled(true);

    // An override wraps the same controller with other frames, and resets the parameters.
    AnimatorOverrideController flowers{controllers.load("Player/Player"),
                                       {{"WalkDown", {{"F/down1"}, {"F/down2"}}}}};
    a.setController(flowers);
    // Stop was false just before the swap; true is the default from the JSON. The state is back at
    // StandDown as well, before any step.
    EXPECT_TRUE(a.getBool("Stop"));
    EXPECT_EQ(a.currentState(), "StandDown");
    a.setBool("Stop", false);
    EXPECT_EQ(after(p, 3), "WalkDown F/down2");
    // Five steps after leaving StandDown the two override frames have wrapped to the first. The
    // base controller's three frames would be at the third here.
    EXPECT_EQ(after(p, 2), "WalkDown F/down1");
}

TEST_F(AnimatorTest, UnknownParametersAreLoggedAndReadAsZero) {
    SceneObject& p = player();
    Animator& a = *p.getComponent<Animator>();
    a.setInteger("Speed", 4);
    // The name exists but with another type, and the lookup is by type too, so it gets the same
    // message as a name that is missing altogether.
    a.setInteger("Stop", 1);  // a bool, not an int
    EXPECT_EQ(a.getInteger("Speed"), 0);
    EXPECT_TRUE(logged("no int parameter \"Speed\""));
    EXPECT_TRUE(logged("no int parameter \"Stop\""));
}

TEST_F(AnimatorTest, TheControllerNamedInSceneDataLoadsFromTheResourceFolder) {
    const auto dir = std::filesystem::path(ZHUXI_TEST_BINARY_DIR) / "animators" / "Player";
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the animator loads it.
    std::ofstream(dir / "Flower.json") << kWalker;
    SceneObject& o = world.createObject("P");
    // The object stays inactive while its components are added, so the controller name is already
    // set when activation triggers the load.
    o.setActive(false);
    o.addComponent<SpriteRenderer>();
    o.addComponent<Animator>().controller = "Player/Flower";
    o.setActive(true);  // created now: it loads
    ASSERT_TRUE(o.getComponent<Animator>()->runtimeController());
    // No world step has run: activation alone puts the default state's first frame on the
    // renderer.
    EXPECT_EQ(o.getComponent<SpriteRenderer>()->sprite.path, "P/stand_down");

    SceneObject& broken = world.createObject("Q");
    broken.setActive(false);
    broken.addComponent<Animator>().controller = "Player/Missing";
    broken.setActive(true);
    // A name with no file behind it leaves the animator without a controller and logs the name.
    EXPECT_FALSE(broken.getComponent<Animator>()->runtimeController());
    EXPECT_TRUE(logged("Player/Missing"));
}

TEST(AnimatorControllerParse, RejectsBadControllersWithAReason) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each entry pairs a faulty controller with a fragment of the message expected for it, so the
    // rest of the wording can change freely.
    const Case cases[] = {
        {R"({"states": []})", "\"states\" must be a non-empty array"},
        {R"({"states": [{"name": "A", "frames": [1]}]})", "frames are sprite paths"},
        {R"({"states": [{"name": "A", "frames": []}], "defaultState": "B"})",
         "\"defaultState\" must name a state"},
        {R"({"parameters": [{"name": "M", "type": "float"}], "states": [{"name": "A", "frames": []}]})",
         "type must be \"int\" or \"bool\""},
        {R"({"states": [{"name": "A", "frames": []}],
             "transitions": [{"from": "A", "to": "Z"}]})",
         "transition to unknown state \"Z\""},
        {R"({"states": [{"name": "A", "frames": []}],
             "transitions": [{"from": "*", "to": "A", "when": [{"parameter": "X", "equals": 1}]}]})",
         "unknown parameter \"X\""},
        {R"({"parameters": [{"name": "S", "type": "bool"}], "states": [{"name": "A", "frames": []}],
             "transitions": [{"from": "*", "to": "A", "when": [{"parameter": "S", "greater": 0}]}]})",
         "a bool takes \"equals\""},
        {R"({"states": [{"name": "A", "frames": [], "fps": 0}]})", "\"fps\" must be a positive"},
    };
    for (const Case& c : cases) {
        auto parsed = parseAnimatorController(c.text, "test.json");
        // Stops the test if a faulty text is accepted, since there would then be no error to read
        // below. The streamed text identifies the failing entry.
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_THAT(parsed.error(), ::testing::HasSubstr(c.error)) << c.text;
        // The name given to the parser must appear in the message too, so that a reader can tell
        // which controller is at fault.
        EXPECT_THAT(parsed.error(), ::testing::HasSubstr("test.json")) << c.text;
    }
}

}  // namespace
}  // namespace platform::render_test
