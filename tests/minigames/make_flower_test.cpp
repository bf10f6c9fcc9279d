/*
 * Plays the swipe game against a scene written as data: a row of 20 rotated notes, a running
 * clock, a face that reacts, and a win or lose ending. A test enters through enterGame or
 * enterOpen, fixes the angles of the notes it will swipe at, and then sends drags through the
 * pointer input. Results are read from the surviving notes, the public clock, the active objects,
 * the audio voices and the store. The stored flower count links the parts: it selects the
 * tutorial, fills the bouquet and decides where a cleared row leads. Expected clock values count
 * the frames that the helpers use up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frontend/frontend_fixture.h"
#include "minigames/make_flower.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/graphic.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

class MakeFlowerTest : public FrontendTest {
protected:
    MakeFlowerTest() {
        store.setInt(keys::kFirst, 1);
        writeClip("Music/BGM/Title", 60);
        for (const char* clip : {"Next", "Make_SnowBall", "Cant", "GE", "BE"}) {
            writeClip(std::string("Music/Se/") + clip, 60);
        }
        // Base has no number, so it can show that only F1 to F9 depend on the flower count.
        std::string bouquet = R"({"name": "Base", "rect": {}})";
        for (int k = 1; k <= 9; ++k) {
            bouquet += R"(, {"name": "F)" + std::to_string(k) + R"(", "rect": {}})";
        }
        writeScene("MakeFlower", R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"},
    {"type": "BlurEffect"}, {"type": "Music"},
    {"type": "MakeFlower", "NoteP": {"ref": "Row"}, "Bad": {"ref": "Canvas/Bad"},
     "Good": {"ref": "Canvas/Good"}, "TimeLine": {"ref": "Canvas/TimeLine"},
     "Flower": {"ref": "Canvas/Bouquet/Flower"}, "End": {"ref": "Canvas/End"},
     "Teach": {"ref": "Canvas/Teach"}, )" +
                                     panelFields() + R"(}]},
  {"name": "Row", "position": [2, 0, 0]},
  {"name": "Canvas", "rect": {"size": [1920, 1080]}, "components": [{"type": "Canvas"}],
   "children": [
    {"name": "Bad", "active": false, "rect": {}},
    {"name": "Good", "active": false, "rect": {}},
    {"name": "TimeLine", "rect": {}, "components": [{"type": "Image"}]},
    {"name": "Bouquet", "rect": {}, "children": [
      {"name": "Face", "rect": {}, "children": [
        {"name": "Eyes", "rect": {}, "components": [{"type": "Image"}]},
        {"name": "Mouth", "rect": {}, "components": [{"type": "Image"}]}]},
      {"name": "Flower", "rect": {}, "children": [)" +
                                     bouquet + R"(]}]},
    {"name": "End", "rect": {}, "children": [
      {"name": "Win", "active": false, "rect": {}}, {"name": "Lose", "active": false, "rect": {}}]},
    {"name": "Teach", "rect": {}},)" +
                                     panelObjects() + "]}]}");
        // These two scenes exist only as places to go to; the tests check no more than their
        // names.
        writeScene("GetFlower", R"({"objects": [{"name": "Meadow"}]})");
        writeScene("Street2", R"({"objects": [{"name": "Street"}]})");
    }

    // The count has to be stored before the load, because it decides between a first visit (0) and
    // a later one. One frame runs here, and the time checks include it.
    void enterGame(std::int32_t flowers) {
        store.setInt(keys::kFlower, flowers);
        ASSERT_TRUE(world.loadSceneNow("MakeFlower"));
        world.step(kFrame);
    }
    /// A later visit, open for swipes.
    void enterOpen(std::int32_t flowers = 4) {
        // A later visit is locked for 0.5 s, so 0.6 s is enough to open it. The clock then stands
        // at about 9.9 s, close enough to the cap of 10 that a right swipe reaches it.
        enterGame(flowers);
        step(0.6);
    }

    MakeFlower& game() { return *camera().getComponent<MakeFlower>(); }
    platform::SceneObject& row() { return *world.find("Row"); }
    std::size_t notes() {
        std::size_t n = 0;
        for (std::size_t i = 0; i < row().childCount(); ++i) {
            // Destroyed notes are left out, so the count does not depend on when the row drops
            // them from its children.
            n += !row().child(i)->destroyed();
        }
        return n;
    }
    // The notes start at varying quarter turns, so a test must fix the angle before it can know
    // which swipe is right. 0 points right, 90 up, 180 left and 270 down.
    void pointFirstNote(float degrees) { row().child(0)->setLocalEulerAngles({0, 0, degrees}); }

    /// Press, drag by (dx, dy) in the next frame, release in the one after.
    void swipe(float dx, float dy) {
        // The drag gets a frame of its own because the game takes the end point from the frame
        // before the release. Calling this costs three frames of game time.
        press(800, 500);
        world.step(kFrame);
        moveTo(800 + dx, 500 + dy);
        world.step(kFrame);
        release();
        world.step(kFrame);
    }
    void swipeTo(float degrees) {
        const float r = degrees * 3.14159265f / 180;
        swipe(std::round(std::cos(r) * 50), std::round(std::sin(r) * 50));
    }

    int sounds(const std::string& clip) {
        int n = 0;
        for (const platform::VoiceInfo& v : audio->voices()) {
            n += v.oneShot && v.clipPath == "Music/Se/" + clip;
        }
        return n;
    }
    const platform::VoiceInfo* voice(const std::string& clip) {
        // The match is copied into one static object, so the pointer outlives the voice list, but
        // the next successful call overwrites what it points to. It is null when no one-shot of
        // the clip is found.
        static platform::VoiceInfo found;
        for (const platform::VoiceInfo& v : audio->voices()) {
            if (v.oneShot && v.clipPath == "Music/Se/" + clip) {
                found = v;
                return &found;
            }
        }
        return nullptr;
    }
    std::string sprite(const char* part) {
        return object(std::string("Canvas/Bouquet/Face/") + part)
            .getComponent<platform::UiImage>()
            ->sprite.path;
    }
    platform::AudioSource& music() {
        return *world.find("BGM(Clone)")->getComponent<platform::AudioSource>();
    }
};

TEST_F(MakeFlowerTest, FirstVisitCountsInWithTheTutorialAndAnEmptyBouquet) {
    enterGame(0);
    ASSERT_EQ(notes(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        platform::SceneObject& note = *row().child(i);
        EXPECT_FLOAT_EQ(note.localPosition().x, 3.0f * static_cast<float>(i));
        const float z = note.eulerAngles().z;
        // The remainder is measured to the nearest quarter turn, so an angle a hair below 90 or
        // 360 passes as well as one a hair above.
        EXPECT_NEAR(std::remainder(z, 90.0f), 0, 1e-3f) << "note " << i;
    }
    EXPECT_TRUE(object("Canvas/Teach").activeSelf());
    for (int k = 1; k <= 9; ++k) {
        EXPECT_FALSE(object("Canvas/Bouquet/Flower/F" + std::to_string(k)).activeSelf());
    }
    EXPECT_TRUE(object("Canvas/Bouquet/Flower/Base").activeSelf());

    // The checks at 4.2 s and 4.4 s enclose the first count-in sound, and the second must have
    // come by 6.4 s.
    step(4.2);
    EXPECT_EQ(sounds("Next"), 0);
    step(0.2);
    EXPECT_EQ(sounds("Next"), 1);
    ASSERT_NE(voice("Next"), nullptr);
    EXPECT_NEAR(voice("Next")->volume, 0.8f, 1e-6f);
    step(2);
    EXPECT_EQ(sounds("Next"), 2);

    // Swipes wait for the lock of 7 s; the clock has been running all along.
    step(0.45);  // the release falls at 6.92 s
    pointFirstNote(0);
    swipe(60, 0);
    EXPECT_EQ(notes(), 20u);
    // The waits add up to 4.2 + 0.2 + 2 + 0.45 = 6.85 s, plus one frame in enterGame and three in
    // the swipe. The ignored swipe leaves the clock untouched, neither adding nor taking time.
    EXPECT_NEAR(game().time, 17.5f - 6.85f - 4 * kFrame, 1e-3f);
    step(0.1);
    swipe(60, 0);
    EXPECT_EQ(notes(), 19u);
    // The clock stands near 10.4 s here, so the cap makes this right swipe lower it instead of
    // adding 0.5 s.
    EXPECT_FLOAT_EQ(game().time, 10) << "above 9.5 s a right swipe caps at 10";
    step(3);
    EXPECT_EQ(sounds("Next"), 2) << "the count-in has ended";
}

TEST_F(MakeFlowerTest, LaterVisitsSkipTheTutorialAndShowTheFlowersGathered) {
    enterGame(4);
    EXPECT_FALSE(object("Canvas/Teach").activeSelf());
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(object("Canvas/Bouquet/Flower/F" + std::to_string(k)).activeSelf(), k <= 4) << k;
    }
    // A first visit starts at 17.5 s with a 7 s lock, a later one at 10.5 s with a 0.5 s lock.
    EXPECT_NEAR(game().time, 10.5f - kFrame, 1e-4f);
    step(0.4);
    pointFirstNote(90);
    // The release comes about 0.47 s after the load, just inside the lock. The same swipe after
    // another 0.1 s is judged.
    swipe(0, 40);
    EXPECT_EQ(notes(), 20u) << "locked for 0.5 s";
    step(0.1);
    swipe(0, 40);
    EXPECT_EQ(notes(), 19u);
    step(6);
    EXPECT_EQ(sounds("Next"), 0);
}

TEST_F(MakeFlowerTest, SwipesAreJudgedByTheirLongerSide) {
    enum Outcome { Nothing, Good, Bad };
    struct Case {
        float angle, dx, dy;
        Outcome outcome;
    };
    // A drag of a single pixel is enough, as the first case shows. Equal sides, including no
    // movement, give no verdict and cost nothing. At 45 degrees the note matches no direction, so
    // a clear swipe is wrong.
    const Case cases[] = {
        {0, 1, 0, Good},      {0, -50, 0, Bad},      {180, -50, 10, Good}, {180, 50, 10, Bad},
        {90, 3, 40, Good},    {90, 0, -40, Bad},     {270, 0, -40, Good},  {270, 40, 0, Bad},
        {0, 30, 30, Nothing}, {0, -20, 20, Nothing}, {0, 0, 0, Nothing},   {45, 50, 0, Bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " swipe " << c.dx << "," << c.dy);
        // Reloading for each case gives a fresh row and clock. Voices from earlier cases may still
        // be listed, which is why the sounds are compared as differences.
        enterOpen();
        pointFirstNote(c.angle);
        const float before = game().time;
        const int snowBalls = sounds("Make_SnowBall");
        const int cants = sounds("Cant");
        swipe(c.dx, c.dy);
        const float spent = 3 * kFrame;  // the clock runs first in the release frame too
        EXPECT_EQ(notes(), c.outcome == Good ? 19u : 20u);
        EXPECT_EQ(object("Canvas/Good").activeSelf(), c.outcome == Good);
        EXPECT_EQ(object("Canvas/Bad").activeSelf(), c.outcome == Bad);
        // The three frames come off before the bonus or penalty. From about 9.88 s, a right swipe
        // gives 9.83 + 0.5, capped at 10, and a wrong one gives 9.83 - 3 = 6.83.
        const float expected = c.outcome == Good  ? std::min(before - spent + 0.5f, 10.0f)
                               : c.outcome == Bad ? before - spent - 3
                                                  : before - spent;
        EXPECT_NEAR(game().time, expected, 1e-3f);
        EXPECT_EQ(sounds("Make_SnowBall") - snowBalls, c.outcome == Good);
        EXPECT_EQ(sounds("Cant") - cants, c.outcome == Bad);
        if (c.outcome != Nothing) {
            const bool good = c.outcome == Good;
            EXPECT_EQ(sprite("Eyes"), good ? "UI/Flower/boy_eye1" : "UI/Flower/boy_eye2");
            EXPECT_EQ(sprite("Mouth"), good ? "UI/Flower/boy_mouth1" : "UI/Flower/boy_mouth2");
            const platform::VoiceInfo* v = voice(good ? "Make_SnowBall" : "Cant");
            ASSERT_NE(v, nullptr);
            EXPECT_NEAR(v->volume, good ? 0.35f : 0.5f, 1e-6f);
            EXPECT_FLOAT_EQ(v->pitch, good ? 4 : 1.2f);
        }
    }
}

TEST_F(MakeFlowerTest, TheEndPointIsThePreviousFramesPointer) {
    enterOpen();
    pointFirstNote(0);
    press(800, 500);
    world.step(kFrame);
    // Both events are pushed into the same frame, which the swipe helper never does. The end point
    // is still (800, 500), so the drag has no length and counts as neither right nor wrong.
    input.push({platform::InputEvent::Kind::PointerMove, {900, 500}});
    input.push({platform::InputEvent::Kind::PointerUp, {900, 500}});
    world.step(kFrame);
    EXPECT_EQ(notes(), 20u) << "the drag of the release frame is not seen";
    EXPECT_FALSE(object("Canvas/Bad").activeSelf());
}

TEST_F(MakeFlowerTest, RightSwipesLockBrieflyAndSlideTheRow) {
    enterOpen();
    // Three notes are set because the next one becomes child 0 after a hit; a repeated swipe is
    // then refused by the lock and not by a wrong angle.
    for (std::size_t i = 0; i < 3; ++i) {
        row().child(i)->setLocalEulerAngles({0, 0, 0});
    }
    swipe(50, 0);
    ASSERT_EQ(notes(), 19u);
    swipe(50, 0);  // 2 frames after the first: locked
    EXPECT_EQ(notes(), 19u);
    step(0.2);
    // The row starts at x 2 and moves left by 3, the distance between two notes, so the next note
    // stands where the last one stood.
    EXPECT_NEAR(row().localPosition().x, 2 - 3, 1e-4f);
    swipe(50, 0);
    EXPECT_EQ(notes(), 18u);
    // Wrong swipes are not locked: each one costs 3 s.
    step(0.2);
    pointFirstNote(90);
    const float before = game().time;
    swipe(-50, 0);
    swipe(-50, 0);
    EXPECT_NEAR(game().time, before - 6 - 6 * kFrame, 1e-3f);
    EXPECT_EQ(sounds("Cant"), 2);
}

TEST_F(MakeFlowerTest, AClearedRowAsksForMoreFlowersOrEndsTheErrand) {
    struct Case {
        std::int32_t flowers, storyWay;
        const char* scene;
        std::int32_t storyWayAfter;
    };
    // With 8 flowers a cleared row leads back to the meadow and StoryWay stays. With 9 the errand
    // is won: StoryWay goes from 3 to 4, but a value of 7 is kept.
    const Case cases[] = {{8, 3, "GetFlower", 3}, {9, 3, "MakeFlower", 4}, {9, 7, "MakeFlower", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Flower " << c.flowers << " StoryWay " << c.storyWay);
        store.setInt(keys::kStoryWay, c.storyWay);
        enterOpen(c.flowers);
        // The angles are set for the whole row at once, before any hit removes a note and shifts
        // the children.
        for (std::size_t i = 0; i < 20; ++i) {
            row().child(i)->setLocalEulerAngles({0, 0, 0});
        }
        for (int n = 0; n < 20; ++n) {
            swipe(50, 0);
            // The wait outlasts the short lock after a hit. A round takes about 0.25 s and earns
            // 0.5 s, so the clock cannot run out over the 20 notes.
            step(0.2);
        }
        EXPECT_EQ(world.activeSceneName(), c.scene);
        EXPECT_EQ(store.getInt(keys::kStoryWay), c.storyWayAfter);
        EXPECT_EQ(store.getInt(keys::kFlower), c.flowers);
        if (std::string(c.scene) != "MakeFlower") {
            continue;
        }
        EXPECT_TRUE(object("Canvas/End/Win").activeSelf());
        EXPECT_FALSE(object("Canvas/End/Lose").activeSelf());
        // The music source holds the GE clip without playing it; what is heard is the separate
        // one-shot checked below.
        EXPECT_EQ(music().clip().path(), "Music/Se/GE");
        EXPECT_FALSE(music().isPlaying());
        ASSERT_NE(voice("GE"), nullptr);
        EXPECT_NEAR(voice("GE")->volume, 0.6f, 1e-6f);
        const float frozen = game().time;
        game().UseSet(true);
        EXPECT_FALSE(setPanel().activeSelf()) << "the game has ended";
        // With the 0.2 s after the last swipe, this reaches 4.7 s after the win and the next step
        // 5.2 s, so the change of scene must fall between them.
        step(4.5);
        EXPECT_EQ(game().time, frozen);
        EXPECT_EQ(world.activeSceneName(), "MakeFlower");
        step(0.5);
        EXPECT_EQ(world.activeSceneName(), "Street2");
    }
}

TEST_F(MakeFlowerTest, RunningOutOfTimeFailsEveryFrameAndLeavesNineSecondsLater) {
    enterOpen();
    pointFirstNote(0);
    // Three wrong swipes take 9 s, and their nine frames about 0.15 s, from roughly 9.88 s. That
    // leaves some 0.7 s, so the clock has not yet run out.
    swipe(-50, 0);
    swipe(-50, 0);
    swipe(-50, 0);
    ASSERT_GT(game().time, 0);
    // The extra half frame makes sure the last step takes the clock to its end despite rounding.
    // The loss shows only in the frame after that.
    step(game().time + kFrame / 2);  // the clock runs out in this frame
    EXPECT_FALSE(object("Canvas/End/Lose").activeSelf());
    world.step(kFrame);
    audio->update(world);
    EXPECT_TRUE(object("Canvas/End/Lose").activeSelf());
    EXPECT_EQ(sounds("BE"), 1);
    ASSERT_NE(voice("BE"), nullptr);
    EXPECT_NEAR(voice("BE")->volume, 0.07f, 1e-6f);
    EXPECT_EQ(music().clip().path(), "Music/Se/GE");
    EXPECT_FALSE(music().isPlaying());
    step(4 * kFrame);
    // One sound from the first failing frame and four from the frames just stepped make 5.
    EXPECT_EQ(sounds("BE"), 5) << "the failure step runs again in every frame";
    pointFirstNote(0);
    swipe(50, 0);
    EXPECT_EQ(notes(), 20u) << "no swipe is judged any more";
    game().UseSet(true);
    EXPECT_FALSE(setPanel().activeSelf());
    // Eight frames have passed since the failure began: one, then four, then three in the swipe.
    // The checks therefore fall at about 8.95 s and 9.05 s, which shows that the repeated failure
    // steps do not put off the exit.
    step(9 - 8 * kFrame - 0.05);
    EXPECT_EQ(world.activeSceneName(), "MakeFlower");
    step(0.1);
    EXPECT_EQ(world.activeSceneName(), "Street2");
}

TEST_F(MakeFlowerTest, PanelsFreezeTheClockAndTheSettingsPanelWaitsForTheLock) {
    enterGame(0);
    step(1);
    game().UseSet(true);
    EXPECT_FALSE(setPanel().activeSelf()) << "not during the count-in";
    game().UseAchievement(true);
    ASSERT_TRUE(achievementPanel().activeSelf());
    const float frozen = game().time;
    step(4);
    EXPECT_EQ(game().time, frozen);
    // Five seconds have passed since the load, beyond the first sound at about 4.4 s, though the
    // clock has stood still for four of them.
    EXPECT_EQ(sounds("Next"), 1) << "the count-in keeps its own time";
    game().UseAchievement(false);
    step(0.6);
    ASSERT_FALSE(achievementPanel().activeSelf());
    // At most 1.6 s of the lock have run.
    step(4.5);
    // The 4 s under the open panel do not count towards the lock. At most 1.6 + 4.5 = 6.1 s of its
    // 7 s have run.
    game().UseSet(true);
    EXPECT_FALSE(setPanel().activeSelf()) << "the lock still runs";
    // Even if the lock stood still while the panel closed, 1 + 4.5 + 1.5 s and the first frame now
    // add up to more than 7 s.
    step(1.5);
    game().UseSet(true);
    EXPECT_TRUE(setPanel().activeSelf());
    pointFirstNote(0);
    swipe(50, 0);
    EXPECT_EQ(notes(), 20u) << "no swipes while a panel is open";
    game().UseSet(false);
    step(0.6);
    EXPECT_FALSE(setPanel().activeSelf()) << "closing is allowed with the lock at 0";

    step(1);
    pointFirstNote(0);
    swipe(50, 0);
    ASSERT_EQ(notes(), 19u);
    game().UseSet(true);
    EXPECT_FALSE(setPanel().activeSelf()) << "not during the lock after a right swipe";
}

TEST_F(MakeFlowerTest, TheTestKeyResetsTheFlowerCount) {
    // Starting from 6 makes the reset to 0 visible.
    enterOpen(6);
    key(platform::Key::P);
    EXPECT_TRUE(logged("測試用重置Flower"));
    EXPECT_EQ(store.getInt(keys::kFlower), 0);
}

TEST_F(MakeFlowerTest, TheTimeBarShowsTenSecondsFull) {
    enterGame(4);
    // The clock is near 10.5 s, so the scale would be about 1.05 without the limit of 1. After
    // five more seconds it is below 10 s and the scale follows it, at about 0.55.
    EXPECT_FLOAT_EQ(object("Canvas/TimeLine").localScale().x, 1);
    EXPECT_EQ(object("Canvas/TimeLine").localScale().z, 0);
    step(5);
    EXPECT_NEAR(object("Canvas/TimeLine").localScale().x, game().time / 10, 1e-5f);
}

}  // namespace
}  // namespace zhuxi::test
