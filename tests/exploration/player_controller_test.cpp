/*
 * Drives the player controller through simulated input and whole frames, then reads the outcome
 * from scene objects, the animator, the store and the log. A test writes its scene, enters it, and
 * then presses, moves and releases the pointer or sends keys, with world steps in between so that
 * the controller sees each change separately. Walking checks compare positions read before and
 * after a step, so the order of reading and stepping matters. ResetQuestionTest puts the
 * question's prefab and a renderer on top of the same fixture, because its buttons are tapped on
 * screen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "exploration/exploration_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/render_device.h"
#include "platform/store/progress_store.h"
#include "platform/ui/canvas.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

namespace fs = std::filesystem;

// The quotients are 1600 / 1920 = 0.833 and 200 / 1080 = 0.185, far enough from the zone's limits
// of 0.72 and 0.45 that rounding plays no part in the tests that use this point.
constexpr float kStickX = 1600, kStickY = 200;  // inside the stick zone of a 1920x1080 screen

class PlayerControllerTest : public ExplorationTest {
protected:
    // Street2 exists with default map data from the start. A test that needs other data writes the
    // scene again, and must do so before it enters.
    PlayerControllerTest() { writeScene("Street2", mapScene()); }

    platform::SceneObject& pointer() { return *world.find("Canvas/Stick/Base/Pointer"); }
    platform::SceneObject& knob() { return *world.find("Canvas/Stick/Base/Pointer/Knob"); }

    /// Holds the stick pushed by (dx, dy) pixels, then runs one walking frame.
    void holdStick(float dx, float dy) {
        // The press gets a frame of its own so that the starting point is known before the pointer
        // moves; the displacement counts from there. The pointer stays down on return, so the
        // caller decides when to release it.
        press(kStickX, kStickY);
        world.step(kFrame);
        moveTo(kStickX + dx, kStickY + dy);
        world.step(kFrame);
    }
};

TEST_F(PlayerControllerTest, StickZoneTakesPressesStrictlyInsideItsEdges) {
    // On a 10000-pixel square screen the quotients are exact: x 7199 and y 4499 land on the
    // limits 0.72 and 0.45 once 1e-4 is added, and the comparisons are strict.
    struct Case {
        float x, y;
        bool starts;
    };
    // The case 7199.5 shows the strict limit from the other side: 0.71995 + 0.0001 = 0.72005 lies
    // just above 0.72 and starts the stick, while 7199 gives 0.72 itself and does not.
    const Case cases[] = {
        {7200, 4498, true},   {7199, 4498, false}, {7200, 4499, false}, {9999, 0, true},
        {7199.5f, 100, true}, {5000, 100, false},  {9000, 6000, false},
    };
    world.setScreenSize({10000, 10000});
    enter("Street2");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "press at " << c.x << ", " << c.y);
        press(c.x, c.y);
        world.step(kFrame);
        EXPECT_EQ(player().inRange, c.starts);
        // Rejected presses are dragged as well, which shows that moving after a press outside the
        // zone does not start a walk late.
        moveTo(c.x + 50, c.y + 50);
        const platform::Vec3 before = playerObject().position();
        world.step(kFrame);
        EXPECT_EQ(playerObject().position() != before, c.starts) << "walks only from the zone";
        release();
        world.step(kFrame);
        EXPECT_FALSE(player().inRange);
    }
}

TEST_F(PlayerControllerTest, DirectionCodesStepsAndCameraPushes) {
    // (dx, dy) of the pointer from its press; the code d, the player's step and the camera's
    // push in units of k, and the facing value.
    struct Case {
        float dx, dy;
        // Codes run clockwise from 1 for up to 8 for up-left. The pointer's angle follows as 45 -
        // 45 * d, so right, d = 3, gives -90 degrees.
        int d;
        platform::Vec2 step;
        platform::Vec2 push;
        // Expected "Move" value: 1 up, 2 right, 3 down, 4 left. A diagonal takes its horizontal
        // side, so down-right (d = 4) faces 2.
        int facing;
    };
    const platform::Vec2 up{0, 1}, down{0, -1}, right{7, 0}, left{-7, 0};
    const platform::Vec2 upRight{2.92f, 1.2f}, downRight{2.92f, -1.2f};
    const platform::Vec2 downLeft{-2.92f, -1.2f}, upLeft{-2.92f, 1.2f};
    // On a diagonal the camera keeps up with the player sideways but moves only 0.3 vertically
    // against his 1.2. On straight directions both move alike.
    const platform::Vec2 pushUR{2.92f, 0.3f}, pushDR{2.92f, -0.3f};
    const platform::Vec2 pushDL{-2.92f, -0.3f}, pushUL{-2.92f, 0.3f};
    // Neighbouring rows differ by one pixel of dx around a limit. With dy at 10000 either way, the
    // diagonals cover 5774 to 17322 where dx and dy have the same sign, and 5773 to 17321 where
    // they differ. Those ratios are close to the tangents of 30 and 60 degrees, so a diagonal is
    // about 30 degrees wide and a straight direction about 60.
    const Case cases[] = {
        // dx > 0, dy > 0: both limits inclusive.
        {5773, 10000, 1, up, up, 1},
        {5774, 10000, 2, upRight, pushUR, 2},
        {17322, 10000, 2, upRight, pushUR, 2},
        {17323, 10000, 3, right, right, 2},
        // dx <= 0, dy < 0: inclusive.
        {-5773, -10000, 5, down, down, 3},
        {-5774, -10000, 6, downLeft, pushDL, 4},
        {-17322, -10000, 6, downLeft, pushDL, 4},
        {-17323, -10000, 7, left, left, 4},
        // dx > 0, dy <= 0: exclusive.
        {5772, -10000, 5, down, down, 3},
        {5773, -10000, 4, downRight, pushDR, 2},
        {17321, -10000, 4, downRight, pushDR, 2},
        {17322, -10000, 3, right, right, 2},
        // dx <= 0, dy >= 0: exclusive.
        {-5772, 10000, 1, up, up, 1},
        {-5773, 10000, 8, upLeft, pushUL, 4},
        {-17321, 10000, 8, upLeft, pushUL, 4},
        {-17322, 10000, 7, left, left, 4},
        // Straight lines, dy = 0 included.
        {50, 0, 3, right, right, 2},
        {-50, 0, 7, left, left, 4},
        {0, 50, 1, up, up, 1},
        {0, -50, 5, down, down, 3},
    };
    // Scale 0.5 everywhere: a smaller character walks slower.
    MapSceneData data;
    data.mapSize = "[0, 10, 0.5, 0]";
    writeScene("Street2", mapScene(data));
    enter("Street2");
    // Two units a second, times the frame time, times the scale of 0.5. A step right of 7 k is
    // therefore 7 units a second here, and a step up is 1.
    const float k = 2 * kFrame * 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << ", dy " << c.dy);
        press(kStickX, kStickY);
        world.step(kFrame);
        // Both positions are read after the press frame and before the move, so the differences
        // below hold exactly one walking frame.
        const platform::Vec3 p0 = playerObject().position();
        const platform::Vec3 c0 = camera().position();
        moveTo(kStickX + c.dx, kStickY + c.dy);
        world.step(kFrame);
        const platform::Vec3 p1 = playerObject().position();
        const platform::Vec3 c1 = camera().position();
        EXPECT_FLOAT_EQ(pointer().localEulerAngles().z, 45.0f - 45.0f * c.d);
        EXPECT_NEAR(p1.x - p0.x, c.step.x * k, 1e-5);
        EXPECT_NEAR(p1.y - p0.y, c.step.y * k, 1e-5);
        EXPECT_NEAR(c1.x - c0.x, c.push.x * k, 1e-5);
        EXPECT_NEAR(c1.y - c0.y, c.push.y * k, 1e-5);
        EXPECT_EQ(animator().getInteger("Move"), c.facing);
        EXPECT_FALSE(animator().getBool("Stop"));
        // The knob is a child of the pointer, so the pointer's rotation carries it round. Its own
        // offset stays 90 along y whatever the direction.
        EXPECT_EQ(knob().rect()->anchoredPosition, (platform::Vec2{0, 90}));
        release();
        world.step(kFrame);
        EXPECT_EQ(knob().rect()->anchoredPosition, (platform::Vec2{0, 0}));
    }
}

TEST_F(PlayerControllerTest, APressThatNeverMovesStandsStill) {
    enter("Street2");
    // Hidden first, so that the check further down can only pass if the held press switches the
    // stick on again.
    world.find("Canvas/Stick")->setActive(false);
    press(kStickX, kStickY);
    const platform::Vec3 before = playerObject().position();
    step(0.5);
    EXPECT_EQ(playerObject().position(), before);
    EXPECT_TRUE(animator().getBool("Stop"));
    // The 0.5 s stepped here plus the 0.1 s that passed after walking became possible. Holding the
    // stick without moving it does not interrupt the idle time; the first real displacement below
    // sets it back to 0.
    EXPECT_NEAR(player().Idle_time, 0.6, 0.02) << "idle since walking became possible at 1 s";
    EXPECT_TRUE(world.find("Canvas/Stick")->activeSelf()) << "a held stick press shows the stick";
    moveTo(kStickX + 30, kStickY);
    world.step(kFrame);
    EXPECT_EQ(player().Idle_time, 0);
}

TEST_F(PlayerControllerTest, TheCameraTakesOneStepPastItsBoundThenStops) {
    MapSceneData data;
    // The third value is the camera's upper y bound. The camera starts at 0, below 0.01, so one
    // step of k = 2 / 60 = 0.033 is still allowed in full; from there it is past the bound and
    // stays.
    data.mapWorld = "[-100, 100, 0.01, -100]";
    writeScene("Street2", mapScene(data));
    enter("Street2");
    const float k = 2 * kFrame;
    holdStick(0, 40);
    EXPECT_NEAR(camera().position().y, k, 1e-6) << "unclamped: one full step past 0.01";
    step(0.5);
    EXPECT_NEAR(camera().position().y, k, 1e-6);
    // One walking frame inside holdStick plus 30 frames in 0.5 s make 31 steps: the camera's bound
    // does not hold the player back.
    EXPECT_NEAR(playerObject().position().y, 31 * k, 1e-4) << "the player walks on";
}

TEST_F(PlayerControllerTest, StandingPoseFollowsThreeTenthsOfASecondAfterTheLastStep) {
    enter("Street2");
    holdStick(60, 0);
    step(0.2);
    release();
    world.step(kFrame);
    EXPECT_EQ(animator().getInteger("Move"), 2);
    step(0.25);
    EXPECT_EQ(animator().getInteger("Move"), 2);
    step(0.05);
    // The standing pose is the walking value negated. Checking again half a second later catches a
    // negation that repeats, which would bring 2 back.
    EXPECT_EQ(animator().getInteger("Move"), -2);
    step(0.5);
    EXPECT_EQ(animator().getInteger("Move"), -2) << "turned once, not back and forth";
}

TEST_F(PlayerControllerTest, DepthRuleScalesByHeightAndSetsZToY) {
    MapSceneData data;
    // Reference heights 0 and 10, the scale at the first, and the change in scale up to the
    // second. At y = 4 that is 1 - 0.5 * 4 / 10 = 0.8; at y = 14 it is 1 - 0.5 * 1.4 = 0.3, since
    // the ratio is not clamped. The starting z of 7 shows that z is overwritten.
    data.mapSize = "[0, 10, 1, -0.5]";
    data.playerPosition = "[0, 4, 7]";
    writeScene("Street2", mapScene(data));
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    world.step(kFrame);
    EXPECT_FLOAT_EQ(playerObject().localScale().x, 0.8f);
    EXPECT_FLOAT_EQ(playerObject().localScale().y, 0.8f);
    EXPECT_FLOAT_EQ(playerObject().localScale().z, 0);
    EXPECT_FLOAT_EQ(playerObject().localPosition().z, 4);
    playerObject().setLocalPosition({0, 14, 0});  // beyond the references: extrapolated
    world.step(kFrame);
    EXPECT_FLOAT_EQ(playerObject().localScale().x, 0.3f);
    EXPECT_FLOAT_EQ(playerObject().localPosition().z, 14);
}

TEST_F(PlayerControllerTest, WalkingAndDepthRuleOnlyWhereTheSceneAllows) {
    struct Case {
        const char* scene;
        bool walks, scales;
    };
    const Case cases[] = {{"Street2", true, true},
                          {"Street4", false, true},
                          {"Night4", false, true},
                          {"Story1", false, false},
                          {"Boss", false, false}};
    MapSceneData data;
    data.mapSize = "[0, 10, 0.5, 0]";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        writeScene(c.scene, mapScene(data));
        ASSERT_TRUE(world.loadSceneNow(c.scene));
        // The scene is loaded directly instead of through enter, so the first second, in which
        // walking is not yet possible, has to be stepped here. Otherwise the scenes that allow
        // walking would fail too.
        step(1.1);
        holdStick(0, 40);
        step(0.2);
        EXPECT_EQ(playerObject().position().y > 0, c.walks);
        EXPECT_EQ(playerObject().localScale().x == 0.5f, c.scales);
        release();
        world.step(kFrame);
    }
}

class ResetQuestionTest : public PlayerControllerTest {
protected:
    ResetQuestionTest() {
        const fs::path prefabs = root / "resources/Prefabs";
        // Copies the prefab from the source tree over any copy in the test's root, so these tests
        // run against the real button names and layout. The target folder must exist, since
        // copy_file throws if it does not.
        fs::copy_file(fs::path(ZHUXI_SOURCE_DIR) / "content/resources/Prefabs/ResetConfirm.json",
                      prefabs / "ResetConfirm.json", fs::copy_options::overwrite_existing);
        world.setRenderer(&screen);  // the screen routes the taps on the question's buttons
    }

    // A tap takes two frames, so 21 taps last 42 frames, or 0.7 s. The 0.1 s at the end gives the
    // question time to appear before the caller looks for it.
    void tapStick(int taps) {
        for (int t = 0; t < taps; ++t) {
            press(kStickX, kStickY);
            world.step(kFrame);
            release();
            world.step(kFrame);
        }
        step(0.1);
    }
    platform::SceneObject* question() { return world.find("Canvas/ResetConfirm(Clone)"); }
    /// Presses and releases the pointer on the middle of the question's button `name`.
    void tapButton(const std::string& name) {
        // The assertion below leaves only this helper when the button is missing; the calling test
        // goes on. The centre is computed in the button's own space and carried through
        // localToWorld, whose result serves directly as the pointer position.
        platform::SceneObject* button = world.find("Canvas/ResetConfirm(Clone)/" + name);
        ASSERT_TRUE(button);
        const platform::FloatRect r = platform::localRect(*button);
        const platform::Vec3 at = button->localToWorld().apply({r.x + r.w / 2, r.y + r.h / 2, 0});
        press(at.x, at.y);
        world.step(kFrame);
        release();
        world.step(kFrame);
    }
};

TEST_F(ResetQuestionTest, TwentyOneQuickTapsInTheStickZoneAskBeforeTheFullReset) {
    store.setInt(keys::achievement(1), 1);
    enter("Street2");
    tapStick(20);
    EXPECT_FALSE(question()) << "20 taps never ask";
    // Without this pause the earlier 20 taps could still count towards the next series, and the
    // test would not show that 21 are needed.
    step(2);  // the counter runs down
    tapStick(21);
    ASSERT_TRUE(question());
    EXPECT_EQ(store.getInt(keys::achievement(1)), 1) << "nothing is written before the answer";
    EXPECT_FALSE(player().free);
}

TEST_F(ResetQuestionTest, OnlyClearResetsAndEveryOtherAnswerKeepsTheStore) {
    struct Case {
        const char* answer;
        bool resets;
    };
    const Case cases[] = {{"Cancel", false}, {"Escape", false}, {"Return", false}, {"Clear", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Three different kinds of progress are stored, so that a partial reset is noticed. They
        // are written again for each answer, before the scene is entered.
        store.setInt(keys::achievement(1), 1);
        store.setInt(keys::dog(3), 1);
        store.setInt(keys::kStoryWay, 6);
        enter("Street2");
        tapStick(21);
        ASSERT_TRUE(question());

        // While it is open, the stick walks nothing and the keys reach only the question.
        const platform::Vec3 before = playerObject().position();
        holdStick(60, 0);
        step(0.3);
        release();
        world.step(kFrame);
        EXPECT_EQ(playerObject().position(), before);
        EXPECT_FALSE(world.quitRequested());

        // Comparing with a std::string compares the text; two const char pointers would compare
        // addresses.
        if (c.answer == std::string("Escape")) {
            key(platform::Key::Escape);
        } else if (c.answer == std::string("Return")) {
            key(platform::Key::Return);
        } else {
            tapButton(c.answer);
        }
        step(0.05);
        EXPECT_FALSE(question());
        EXPECT_FALSE(world.quitRequested()) << "the back key answers the question, not the game";
        EXPECT_EQ(store.getInt(keys::achievement(1)), c.resets ? 0 : 1);
        EXPECT_EQ(store.getInt(keys::dog(3)), c.resets ? 0 : 1);
        EXPECT_EQ(store.getInt(keys::kStoryWay), c.resets ? 0 : 6);
        EXPECT_TRUE(player().free) << "the boy walks again";
        holdStick(60, 0);
        step(0.2);
        EXPECT_NE(playerObject().position(), before);
        release();
        world.step(kFrame);
    }
}

TEST_F(PlayerControllerTest, TheResetKeyStaysImmediate) {
    store.setInt(keys::achievement(1), 1);
    enter("Street2");
    // Unlike the taps, the key resets at once, so the store is already empty of the achievement
    // and no question object exists.
    key(platform::Key::P);
    EXPECT_EQ(store.getInt(keys::achievement(1)), 0);
    EXPECT_FALSE(world.find("Canvas/ResetConfirm(Clone)"));
}

TEST_F(PlayerControllerTest, TheBoyStaysWhereTheCameraCanShowHim) {
    // As Mpark1 on a fresh store: the camera at its left bound, the boy just right of the edge
    // of what it shows (bounds -4.5..4.5 and 0..0, a 5.4 half height: x -14.1..14.1 on screen).
    MapSceneData data;
    // At 16:9 a half height of 5.4 gives a half width of 9.6, and 4.5 + 9.6 = 14.1. The checks
    // keep him 0.4 inside that at the left, x >= -13.7, and 1.0 inside at top and bottom, y
    // between -4.4 and 4.4.
    data.cameraPosition = "[-4.5, 0, -10]";
    data.mapWorld = "[-4.5, 4.5, 0, 0]";
    data.playerPosition = "[-6.5, -3.4, 0]";
    data.extraObjects = R"(,
        {"name": "Mpark2", "tag": "LoadScene", "position": [13.9, -2.5, 0],
         "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1.2, 6]}]})";
    writeScene("Mpark1", mapScene(data));
    writeScene("Mpark2", mapScene());
    enter("Mpark1");
    world.find("Main Camera")->getComponent<platform::Camera>()->orthographicSize = 5.4f;
    struct Case {
        float dx, dy;
        const char* way;
    };
    const Case cases[] = {
        {-60, 0, "left"}, {0, 60, "up"}, {0, -60, "down"}, {-40, -40, "down-left"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // z starts equal to y, as the depth rule sets it, so the check that he walked cannot pass
        // through a change of z alone.
        playerObject().setPosition({-6.5f, -3.4f, -3.4f});
        holdStick(c.dx, c.dy);
        // Long enough to test the limit: left at 7 * 2 = 14 units a second would carry him 42
        // units, while the edge is about 7 away.
        step(3);
        const platform::Vec3 p = playerObject().position();
        EXPECT_GE(p.x, -14.1f + 0.4f - 1e-4f);
        EXPECT_LE(p.y, 5.4f - 1.0f + 1e-4f);
        EXPECT_GE(p.y, -5.4f + 1.0f - 1e-4f);
        EXPECT_NE(p, (platform::Vec3{-6.5f, -3.4f, -3.4f})) << "he walked";
        release();
        world.step(kFrame);
    }
    // The exit at the far edge is still walked into.
    holdStick(60, 0);
    // The trigger spans x 13.3 to 14.5 and y -5.5 to 0.5, so it begins inside the visible edge at
    // 14.1 and can be touched by a player who is kept on screen.
    step(4);
    EXPECT_EQ(world.activeSceneName(), "Mpark2");
}

TEST_F(PlayerControllerTest, ExitsLeadAwayOnlyAfterTwoSeconds) {
    writeScene("Street2", mapScene(with([&](MapSceneData& d) {
                   d.extraObjects = R"(,
        {"name": "School", "tag": "LoadScene", "position": [50, 0, 0],
         "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2]}]})";
               })));
    writeScene("School", mapScene());
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    step(1.8);
    playerObject().setPosition({50, 0, 0});
    step(0.1);  // entered at 1.9 s
    // He leaves the trigger before the 2 s are over. The early contact must be dropped, not
    // remembered, so the screen stays clear and the scene stays the same even a second later.
    playerObject().setPosition({0, 0, 0});
    step(0.2);
    auto& dark = *world.find("Canvas/Dark")->getComponent<platform::UiImage>();
    EXPECT_EQ(dark.color.a, 0);
    step(1);
    EXPECT_EQ(world.activeSceneName(), "Street2") << "an exit entered before 2 s is ignored";

    // This second contact falls after the 2 s. The fade is partial about 0.3 s later, full at
    // about 0.55 s, and only then does the scene change. The reference to the dark image belongs
    // to Street2 and is not read after that.
    playerObject().setPosition({50, 0, 0});
    step(0.05);  // a physics step reports the enter
    step(0.25);
    EXPECT_GT(dark.color.a, 0.2f);
    EXPECT_LT(dark.color.a, 0.9f);
    step(0.25);
    EXPECT_FLOAT_EQ(dark.color.a, 1);
    EXPECT_EQ(world.activeSceneName(), "Street2");
    step(0.1);
    EXPECT_EQ(world.activeSceneName(), "School");
    EXPECT_EQ(Setting::before_scene, "Street2");
}

TEST_F(PlayerControllerTest, TheStreet3ExitInStreet2SpeaksUntilStepFive) {
    // One object is both an exit and a speaker; the stored story step decides which of the two the
    // contact triggers.
    const std::string exit = R"(,
        {"name": "Street3", "tag": "LoadScene", "position": [50, 0, 0],
         "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2]},
           {"type": "NPC", "Name": "Mom", "Talk": ["還不能走。", "先回家吧。"]}]})";
    writeScene("Street2", mapScene(with([&](MapSceneData& d) { d.extraObjects = exit; })));
    writeScene("Street3", mapScene());
    for (int storyStep : {4, 5}) {
        SCOPED_TRACE(testing::Message() << "story step " << storyStep);
        store.setInt(keys::kStoryWay, storyStep);
        enter("Street2");
        // Brings the time in the scene past the 2 s before which exits are ignored, so that the
        // story step alone decides the outcome.
        step(1);
        playerObject().setPosition({50, 0, 0});
        step(1);
        if (storyStep == 5) {
            EXPECT_EQ(world.activeSceneName(), "Street3");
            continue;
        }
        EXPECT_EQ(world.activeSceneName(), "Street2");
        EXPECT_FALSE(player().free);
        auto& say = *world.find("Canvas/Talk/TalkSay")->getComponent<platform::UiText>();
        step(1);
        EXPECT_EQ(say.text, "還不能走。");
        key(platform::Key::Other);  // any key advances the conversation
        step(1);
        EXPECT_EQ(say.text, "先回家吧。");
    }
}

TEST_F(PlayerControllerTest, TestKeys) {
    enter("Street2");
    // Four presses go through the whole list, and the AltGr press that follows must wrap round to
    // 852 x 480, which shows that both keys share one position in the cycle.
    for (int i = 0; i < 4; ++i) {
        key(platform::Key::LeftAlt);
    }
    key(platform::Key::AltGr);
    using R = platform::Display::Resolution;
    const std::vector<R> cycle = {{852, 480, false},
                                  {1280, 720, false},
                                  {1600, 900, false},
                                  {1920, 1080, true},
                                  {852, 480, false}};
    EXPECT_EQ(display.resolutionsSet(), cycle);

    store.setInt(keys::achievement(2), 1);
    key(platform::Key::P);
    EXPECT_EQ(store.getInt(keys::achievement(2)), 0);
    EXPECT_TRUE(logged("成就已重置"));

    EXPECT_FALSE(world.quitRequested());
    // With no question open, the same key that elsewhere answers the question asks the game to
    // quit.
    key(platform::Key::Escape);
    EXPECT_TRUE(world.quitRequested());
}

TEST_F(PlayerControllerTest, QWritesAScreenshotNamedAfterTheScene) {
    auto made = platform::createSoftwareDevice(64, 36);
    ASSERT_TRUE(made) << made.error();
    std::unique_ptr<platform::RenderDevice> device = std::move(*made);
    platform::Screen drawing(device.get(), textures, nullptr);
    drawing.setDrawEveryFrame(false);
    platform::Display shots(drawing, nullptr);
    world.setRenderer(&drawing);
    world.setService<platform::Display>(&shots);
    std::filesystem::create_directories(dataFolder.path);
    writeScene("Bad:Name", mapScene());

    enter("Street2");
    key(platform::Key::Q);
    EXPECT_TRUE(std::filesystem::exists(dataFolder.path / "Street2.png"));
    EXPECT_TRUE(logged("截圖了"));

    // Remembers the length of the log, so that the success line of the first screenshot is not
    // found when the second attempt is checked.
    const std::size_t from = sink->lines().size();
    enter("Bad:Name");
    key(platform::Key::Q);
    EXPECT_TRUE(logged("cannot name a screenshot file", from)) << "a colon could reach a drive";
    EXPECT_FALSE(logged("截圖了", from));
    EXPECT_EQ(drawing.written().size(), 1u);
    // The world belongs to the fixture and outlives the local screen, so the pointer is taken back
    // before the screen is destroyed.
    world.setRenderer(nullptr);
}

}  // namespace
}  // namespace zhuxi::test
