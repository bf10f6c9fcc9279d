#include <gtest/gtest.h>

#include <cstdlib>

#include "app/game_fixture.h"
#include "audio/music.h"
#include "platform/audio/audio_source.h"

namespace zhuxi::test {
namespace {

std::string mapScene(const std::string& extra = "") {
    return R"({"objects": [
        {"name": "Main Camera", "components": [{"type": "Music"}]},
        {"name": "Canvas", "rect": {"size": [1920, 1080]}, "children": [
            {"name": "Stick", "children": [{"name": "Base", "children": [
                {"name": "Ring"}, {"name": "Point", "children": [{"name": "Knob"}]}]}]},
            {"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "Dark"},
            {"name": "Last"})" +
           extra + R"(]},
        {"name": "Player", "components": [{"type": "Player"}]}]})";
}

class MusicTest : public GameTest {
protected:
    MusicTest() {
        registerGame();
        for (const char* clip : {"Title", "Happy", "SadWarm", "Drawlots"}) {
            writeClip(std::string("Music/BGM/") + clip, 5);
        }
        writeClip("Music/BGM/ToMarry", 61);
        for (const char* scene : {"School", "Street2", "Night3"}) {
            writeScene(scene, mapScene());
        }
        writeScene("Bamboo",
                   R"({"objects": [{"name": "Game", "components": [{"type": "Music"}]}]})");
        writeScene("MakeFlower",
                   R"({"objects": [{"name": "Main Camera", "components": [{"type": "Music"}]}]})");
    }

    platform::AudioSource& music() {
        return *world.find("BGM(Clone)")->getComponent<platform::AudioSource>();
    }
    void go(const std::string& scene) {
        world.loadScene(scene);
        step(kFrame);
        ASSERT_EQ(world.activeSceneName(), scene);
    }
};

TEST_F(MusicTest, PlayersAreMadeOnceAndBoxesOnlyWhereThereIsAPlayer) {
    ASSERT_TRUE(world.loadSceneNow("School"));
    step(0.1);
    go("MakeFlower");
    go("School");
    int bgm = 0, se = 0;
    for (const auto& root : world.roots()) {
        bgm += root->name() == "BGM(Clone)";
        se += root->name() == "Se(Clone)";
    }
    EXPECT_EQ(bgm, 1);
    EXPECT_EQ(se, 1);

    platform::SceneObject* canvas = world.find("Canvas");
    ASSERT_EQ(canvas->childCount(), 8u);
    EXPECT_EQ(canvas->child(4)->name(), "Talk");
    EXPECT_EQ(canvas->child(5)->name(), "Instruct");
    EXPECT_EQ(canvas->child(6)->name(), "Dark");
    ASSERT_EQ(world.find("Canvas/Talk")->childCount(), 9u);
    EXPECT_EQ(world.find("Canvas/Talk")->child(8)->name(), "Continue");
}

TEST_F(MusicTest, NoSecondTalkBoxAndNoBoxesWithoutAPlayerComponent) {
    writeScene("Haunted", mapScene(R"(, {"name": "Talk"})"));
    writeScene("Empty", R"({"objects": [
        {"name": "Main Camera", "components": [{"type": "Music"}]},
        {"name": "Canvas", "rect": {"size": [1920, 1080]}},
        {"name": "Player"}]})");
    ASSERT_TRUE(world.loadSceneNow("Haunted"));
    platform::SceneObject* canvas = world.find("Canvas");
    EXPECT_EQ(canvas->childCount(), 8u);  // six, its own Talk, and the Instruct box
    EXPECT_EQ(canvas->child(5)->name(), "Instruct");
    EXPECT_EQ(canvas->child(7)->name(), "Talk");

    ASSERT_TRUE(world.loadSceneNow("Empty"));
    EXPECT_EQ(world.find("Canvas")->childCount(), 0u);
}

TEST_F(MusicTest, TheSameClipPlaysOnAcrossScenes) {
    ASSERT_TRUE(world.loadSceneNow("School"));
    step(1);
    EXPECT_EQ(music().clip().name(), "Happy");
    EXPECT_TRUE(music().isPlaying());
    EXPECT_FLOAT_EQ(music().volume(), 0.63f);
    const float before = music().time();
    go("Street2");
    step(0.5);
    EXPECT_EQ(music().clip().name(), "Happy");
    EXPECT_GT(music().time(), before + 0.4f) << "the track was restarted";
}

TEST_F(MusicTest, BambooStartsFiftyEightSecondsIn) {
    ASSERT_TRUE(world.loadSceneNow("Night3"));
    step(0.5);
    EXPECT_EQ(music().clip().name(), "Drawlots");
    world.loadScene("Bamboo");
    step(kFrame);  // the scene loads at the end of this frame
    step(kFrame);  // its first frame assigns the clip
    EXPECT_EQ(music().clip().name(), "ToMarry");
    EXPECT_FALSE(music().isPlaying()) << "starts 0.01 s after the first frame";
    EXPECT_FLOAT_EQ(music().time(), 58);
    step(kFrame);
    EXPECT_TRUE(music().isPlaying());
    EXPECT_NEAR(music().time(), 58 + kFrame, 1e-3);
    EXPECT_FLOAT_EQ(music().volume(), 0.7f);
}

TEST_F(MusicTest, AMapAfterAMiniGameRestartsItsClipFromTheBeginning) {
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    step(2);
    go("MakeFlower");
    step(1);
    EXPECT_EQ(music().clip().name(), "SadWarm");
    go("Street2");
    step(0.2);
    EXPECT_EQ(music().clip().name(), "Happy");
    EXPECT_TRUE(music().isPlaying());
    EXPECT_LT(music().time(), 0.3f);
}

TEST_F(MusicTest, ASceneWithoutARowKeepsWhatPlays) {
    writeScene("Title",
               R"({"objects": [{"name": "Main Camera", "components": [{"type": "Music"}]}]})");
    ASSERT_TRUE(world.loadSceneNow("Title"));
    step(1);
    EXPECT_EQ(music().clip().name(), "Title") << "the template's own music";
    EXPECT_TRUE(music().isPlaying());
    EXPECT_FLOAT_EQ(music().volume(), 0.5f);
}

}  // namespace
}  // namespace zhuxi::test

namespace zhuxi::test {
namespace {

TEST_F(MusicTest, TheWholeMusicTableRunsOnOpenAlWithoutErrors) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio = platform::openAudioDevice({root, log});
    world.setService<platform::AudioDevice>(audio.get());
    ASSERT_EQ(audio->backendName(), "openal");
    const std::pair<const char*, const char*> rows[] = {
        {"Story1", "Fernhollow"}, {"Story4", "Storm"},  {"StoryEnd", "Best"},
        {"GetFlower", "SadWarm"}, {"Boss", "Rain"},     {"Bamboo", "ToMarry"},
        {"Mpark6", "Oldtemple"},  {"Mpark4", "Hunter"}, {"Street4", "Happy"},
        {"Night4", "Drawlots"},
    };
    // Scenes with nothing but the director: only what the music does can log here.
    for (const auto& [scene, clip] : rows) {
        writeClip(std::string("Music/BGM/") + clip, 61);
        writeScene(scene,
                   R"({"objects": [{"name": "Main Camera", "components": [{"type": "Music"}]}]})");
    }
    writeClip("Music/BGM/Title", 5);
    ASSERT_TRUE(world.loadSceneNow("Story1"));
    step(0.2);
    for (const auto& [scene, clip] : rows) {
        go(scene);
        step(0.2);
        EXPECT_EQ(music().clip().name(), clip) << scene;
        EXPECT_TRUE(music().isPlaying()) << scene;
    }
    for (const std::string& line : sink->lines()) {
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace zhuxi::test
