/*
 * Plays the bamboo minigame by placing the marker at a chosen x, tapping, and reading the results.
 * A tap is judged once the count-in is over: it shows feedback, plays an effect and, inside the
 * zone, raises way; the seventh hit wins, stores the progress and leads to Night3. Most tests load
 * the scene through open, which skips the count-in. Voices of the effect player outlast a scene,
 * so the tests that repeat compare sound counts with an earlier reading.
 */
#include <gtest/gtest.h>

#include <string>

#include "exploration/exploration_fixture.h"
#include "minigames/bamboo.h"
#include "platform/audio/audio_source.h"
#include "platform/render/sprite_renderer.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

/// The marker is turned a quarter so that its sweep runs across the bar: its x stays where a
/// test puts it. The sweep itself is tested with an unturned marker.
class BambooTest : public ExplorationTest {
protected:
    BambooTest() {
        writeClip("Music/BGM/Title", 60);
        for (const char* clip : {"Next", "UP", "Cant", "GE"}) {
            writeClip(std::string("Music/Se/") + clip, 60);
        }
        writeScene("Night3", R"({"objects": [{"name": "Night"}]})");
    }

    void enterGame(float ballTurn = 90) {
        writeScene("Bamboo", R"({"objects": [
  {"name": "Game", "components": [{"type": "Music"},
    {"type": "Bamboo", "Do": {"ref": "Canvas/Do"}, "Good": {"ref": "Canvas/Good"},
     "Bad": {"ref": "Canvas/Bad"}, "End": {"ref": "Canvas/End"}, "Ball": {"ref": "Bar/Ball"},
     "CG": {"ref": "CG"}}]},
  {"name": "Bar", "children": [{"name": "Ball", "rotation": [0, 0, )" +
                                 std::to_string(ballTurn) + R"(]}]},
  {"name": "CG", "components": [{"type": "SpriteRenderer", "sprite": "UI/Bamboo/1"}]},
  {"name": "Canvas", "rect": {"size": [1920, 1080]}, "children": [
    {"name": "Do", "active": false, "rect": {}}, {"name": "Good", "active": false, "rect": {}},
    {"name": "Bad", "active": false, "rect": {}}, {"name": "End", "active": false, "rect": {}}]}]})");
        ASSERT_TRUE(world.loadSceneNow("Bamboo"));
    }
    void open() {
        enterGame();
        // The count-in test shows a press at 9.4 s ignored and one at 9.6 s judged, so 9.6 s is
        // enough for taps to count.
        step(9.6);
    }
    // Press and release each get a frame of their own, and the audio is updated after both so that
    // effects begun in either are among the voices. A tap therefore costs two frames, which the
    // timing sums in the tests subtract.
    void tap() {
        press(500, 500);
        world.step(kFrame);
        audio->update(world);
        release();
        world.step(kFrame);
        audio->update(world);
    }
    void tapAt(float x) {
        platform::SceneObject& ball = *world.find("Bar/Ball");
        // The marker is placed just before the press, and its y is kept because the hit depends on
        // where it stands along the bar.
        ball.setLocalPosition({x, ball.localPosition().y, 0});
        tap();
    }
    Bamboo& game() { return *world.find("Game")->getComponent<Bamboo>(); }
    bool shown(const char* name) { return world.find("Canvas")->find(name)->activeSelf(); }
    void hideFeedback() {
        for (const char* name : {"Do", "Good", "Bad"}) {
            world.find("Canvas")->find(name)->setActive(false);
        }
    }
    // Counts the one-shot voices held now, not the plays ever made, so a count holds just as long
    // as the voices last.
    int sounds(const std::string& clip) {
        int n = 0;
        for (const platform::VoiceInfo& v : audio->voices()) {
            n += v.oneShot && v.clipPath == "Music/Se/" + clip;
        }
        return n;
    }
    std::string picture() {
        return world.find("CG")->getComponent<platform::SpriteRenderer>()->sprite.path;
    }
};

TEST_F(BambooTest, TheGameOpensAfterTheCountIn) {
    enterGame();
    step(5.2);
    EXPECT_EQ(sounds("Next"), 0);
    step(0.2);
    EXPECT_EQ(sounds("Next"), 1);
    step(2);
    EXPECT_EQ(sounds("Next"), 2);
    // So far 7.4 s have passed. Stopping two frames early leaves room for the two that tapAt
    // steps, and the next wait does the same.
    step(9.4 - 7.4 - 2 * kFrame);
    tapAt(0);  // pressed at 9.4 s
    EXPECT_FALSE(shown("Do"));
    EXPECT_EQ(game().way, 0);
    step(0.2 - 2 * kFrame);
    tapAt(0);  // pressed at 9.6 s
    EXPECT_TRUE(shown("Do"));
    EXPECT_EQ(game().way, 1);
    EXPECT_EQ(sounds("Next"), 2);
}

TEST_F(BambooTest, OnlyTheInsideOfTheZoneHits) {
    struct Case {
        float x;
        bool hit;
    };
    // Both bounds are exclusive and not symmetric: -120 and 110 miss, while -119.9 and 109.9 hit.
    const Case cases[] = {{-120, false}, {110, false},  {-119.9f, true}, {109.9f, true},
                          {0, true},     {-400, false}, {400, false}};
    open();
    int hits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x = " << c.x);
        // Clears what the previous tap left showing, so that the expectations below speak for this
        // tap alone.
        hideFeedback();
        const int cants = sounds("Cant");
        tapAt(c.x);
        hits += c.hit;
        EXPECT_TRUE(shown("Do"));
        EXPECT_EQ(shown("Good"), c.hit);
        EXPECT_EQ(shown("Bad"), !c.hit);
        EXPECT_EQ(sounds("Cant") - cants, !c.hit);
        EXPECT_EQ(game().way, hits);
    }
}

TEST_F(BambooTest, TheSeventhHitWins) {
    struct Case {
        std::int32_t storyWay, after;
    };
    // The win raises StoryWay to 10 but does not lower it: 4 and 9 become 10, and 12 stays.
    for (const Case c : {Case{4, 10}, Case{9, 10}, Case{12, 12}}) {
        SCOPED_TRACE(testing::Message() << "StoryWay " << c.storyWay);
        store.setInt(keys::kStoryWay, c.storyWay);
        open();
        const int ups = sounds("UP");
        const char* pictures[] = {"UI/Bamboo/2", "UI/Bamboo/3", "UI/Bamboo/3",
                                  "UI/Bamboo/3", "UI/Bamboo/3", "UI/Bamboo/3"};
        for (int hit = 0; hit < 6; ++hit) {
            tapAt(0);
            EXPECT_EQ(picture(), pictures[hit]) << "hit " << hit + 1;
            EXPECT_EQ(sounds("UP") - ups, hit + 1);
        }
        EXPECT_FALSE(shown("End"));
        EXPECT_EQ(store.getInt(keys::kStoryWay), c.storyWay);
        tapAt(0);
        EXPECT_EQ(game().way, 7);
        EXPECT_TRUE(shown("End"));
        EXPECT_EQ(sounds("UP") - ups, 6) << "the win plays only its own effect";
        EXPECT_EQ(sounds("GE"), 1);
        EXPECT_EQ(picture(), "UI/Bamboo/3");
        EXPECT_EQ(store.getInt(keys::kStoryWay), c.after);
        // The music player ends up holding the GE clip without playing it; the GE counted above is
        // a one-shot.
        auto& music = *world.find("BGM(Clone)")->getComponent<platform::AudioSource>();
        EXPECT_EQ(music.clip().path(), "Music/Se/GE");
        EXPECT_FALSE(music.isPlaying());

        hideFeedback();
        // One tap would hit and one would miss, so both kinds of judgement are shown to be off.
        tapAt(0);
        tapAt(400);
        EXPECT_FALSE(shown("Do")) << "taps after the win are not judged";
        EXPECT_EQ(game().way, 7);
        // The win tap's release and the two later taps took five frames, about 0.08 s. This wait
        // thus ends near 4.88 s, and the next 0.2 s cross the 5 s at which the scene changes.
        step(4.8);
        EXPECT_EQ(world.activeSceneName(), "Bamboo");
        step(0.2);
        EXPECT_EQ(world.activeSceneName(), "Night3");
        // The effect player outlives the scene; silence it for the next case.
        world.find("Se(Clone)")->getComponent<platform::AudioSource>()->stop();
    }
}

TEST_F(BambooTest, TheMarkerTurnsAroundPastEachBoundWithoutMoving) {
    enterGame(0);
    platform::SceneObject& ball = *world.find("Bar/Ball");
    std::vector<float> xs = {ball.localPosition().x};
    for (int i = 0; i < 100; ++i) {
        world.step(platform::FrameTime::kFixedDeltaTime);
        // Steps before the first movement are dropped. After it each step is kept even when x
        // repeats, because a turning step shows as a repeated x.
        if (ball.localPosition().x != xs.back() || xs.size() > 1) {
            xs.push_back(ball.localPosition().x);
        }
    }
    // From 0: 24 steps left to -600, one step turning, 49 right to 625, one turning, then left.
    ASSERT_GE(xs.size(), 78u);
    // Worked through: n = 24 gives -600, n = 25 repeats it, n = 74 gives -600 + 25 * 49 = 625, n =
    // 75 repeats that, and n = 77 is back at 575.
    for (std::size_t n = 0; n <= 77; ++n) {
        const float want = n <= 24   ? -25.0f * n
                           : n == 25 ? -600
                           : n <= 74 ? -600 + 25.0f * (n - 25)
                           : n == 75 ? 625
                                     : 625 - 25.0f * (n - 75);
        EXPECT_FLOAT_EQ(xs[n], want) << "after physics step " << n;
    }
}

}  // namespace
}  // namespace zhuxi::test
