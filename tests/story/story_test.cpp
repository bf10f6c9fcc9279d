/*
 * Tests the story's stored keys, its two resets, the achievement popup and the lifetime of the
 * settings object. The fixture writes two scenes: "Room" with a music object, a canvas and the
 * settings, and "Bare" with none of them. Most tests load one, call a static reset or a grant on
 * the world, then read the results from the store, the collected log, the sounding voices or the
 * scene's objects. In "Room" a step follows the load, so its components have started before the
 * call.
 */
#include <gtest/gtest.h>

#include "audio/sound_effects.h"
#include "app/game_fixture.h"
#include "platform/audio/audio_source.h"
#include "story/achievement.h"
#include "story/progress_keys.h"
#include "story/setting.h"

namespace zhuxi::test {
namespace {

class StoryTest : public GameTest {
protected:
    StoryTest() {
        registerGame();
        writeClip("Music/Se/Win", 0.5);
        writeScene("Room", R"({"objects": [
            {"name": "Main Camera", "components": [{"type": "Music"}]},
            {"name": "Canvas", "rect": {"size": [1920, 1080]}},
            {"name": "Settings", "components": [{"type": "Setting"}]}]})");
        writeScene("Bare", R"({"objects": [{"name": "Nothing"}]})");
    }

    /// One-shots of "Win" now sounding, as (volume, pitch) pairs.
    std::vector<std::pair<float, float>> winsHeard() const {
        // Looping music and other clips are left out by the one-shot flag and the path, so each
        // pair stands for one playing of the effect.
        std::vector<std::pair<float, float>> heard;
        for (const auto& v : audio->voices()) {
            if (v.oneShot && v.clipPath == "Music/Se/Win") {
                heard.emplace_back(v.volume, v.pitch);
            }
        }
        return heard;
    }
};

TEST_F(StoryTest, KeysAreComposedByPlainConcatenation) {
    // No separator stands between the parts, so digits run together: step 4 in "Street2" gives
    // "Street24", just as step 24 in "Street" would. Stored progress is found by these exact
    // strings, so another format would lose it.
    EXPECT_EQ(keys::talk("Mom", "Street2", 4), "MomStreet24Talk");
    EXPECT_EQ(keys::instruct("Instruct1", "Mpark1", 0), "Instruct1Mpark10Instruct");
    EXPECT_EQ(keys::gone("OldSister", "Street3"), "OldSisterStreet3Die");
    EXPECT_EQ(keys::met("FatBoy"), "FatBoyHaveTalk");
    EXPECT_EQ(keys::achievement(3), "Achievement3");
    EXPECT_EQ(keys::dog(5), "DOG5");
    EXPECT_EQ(keys::talk("StartTalk", "Boss", 10), "StartTalkBoss10Talk");
}

TEST_F(StoryTest, TheProgressResetClearsExactlyItsKeysAndLogsTheStoryStep) {
    ASSERT_TRUE(world.loadSceneNow("Room"));
    step(0.1);
    // Everything the reset must leave alone, and a sample of what it must clear.
    const char* kept[] = {"First",
                          "Achievement1",
                          "DOG1",
                          "GMA2HaveTalk",
                          "StartTalkBoss11Talk",
                          "FatBoySchool4Talk",
                          "OldSisterStreet4Die"};
    const char* cleared[] = {"StoryWay",
                             "Flower",
                             "SayNo",
                             "MoreHP1",
                             "FatBoyHaveTalk",
                             "LeaderHaveTalk",
                             "StartTalkBoss10Talk",
                             "StartTalkMpark10Talk",
                             "FatBoySchool5Talk",
                             "MomStreet210Talk",
                             "Instruct1Street410Instruct",
                             "OldSisterStreet3Die"};
    // Both groups start at 1, so a 0 afterwards means the reset cleared the key, not that it was
    // never set.
    for (const char* key : kept) {
        store.setInt(key, 1);
    }
    for (const char* key : cleared) {
        store.setInt(key, 1);
    }
    // A step other than 0 shows that the log line checked below reports the value after the reset.
    store.setInt("StoryWay", 9);
    store.setString("Map", "Night3");
    store.setFloat("BGMvol", 0.3f);

    Setting::ReSet(world);

    for (const char* key : kept) {
        EXPECT_EQ(store.getInt(key), 1) << key;
    }
    for (const char* key : cleared) {
        EXPECT_EQ(store.getInt(key), 0) << key;
    }
    EXPECT_EQ(store.getString("Map"), "");
    EXPECT_EQ(store.getFloat("BGMvol"), 0.3f);
    EXPECT_EQ(sink->lines().back(), "現在的主線：0");
    // Exactly one sound, at pitch 1.0; an achievement's uses the same clip at 1.1.
    EXPECT_EQ(winsHeard(), (std::vector<std::pair<float, float>>{{0.7f, 1.0f}}));
}

TEST_F(StoryTest, TheProgressResetWritesItsTwoHundredKeysOnAFreshStore) {
    ASSERT_TRUE(world.loadSceneNow("Bare"));
    Setting::ReSet(world);
    // 3 counters, 8 met keys, 3 story keys, 31 listed keys, 154 opening talks, 1 gone key.
    EXPECT_EQ(store.rows().size(), 200u);
    for (const auto& [key, value] : store.rows()) {
        // "Map" is the one text value. std::get throws on the wrong type, so a key written with
        // another type fails the test too.
        EXPECT_TRUE(key == "Map" ? std::get<std::string>(value).empty()
                                 : std::get<std::int32_t>(value) == 0)
            << key;
    }
    // Reading 0 proves little, as a missing key reads the same; the two checks on the rows fix the
    // last index at 10. The name is "Night3" followed by 10, not "Night" by 310.
    EXPECT_EQ(store.getInt("StartTalkNight310Talk"), 0);
    EXPECT_TRUE(store.rows().contains("StartTalkNight310Talk"));
    EXPECT_FALSE(store.rows().contains("StartTalkNight311Talk"));
    EXPECT_TRUE(audio->voices().empty()) << "no effect player, no sound, no crash";
}

TEST_F(StoryTest, TheFullResetClearsAchievementsAndDogsThenResets) {
    ASSERT_TRUE(world.loadSceneNow("Room"));
    step(0.1);
    // Seeding runs one past the seven that are cleared, so "Achievement8" can show where the reset
    // stops.
    for (int n = 1; n <= 8; ++n) {
        store.setInt(keys::achievement(n), 1);
        store.setInt(keys::dog(n), 1);
    }
    store.setInt("StoryWay", 12);
    // Only lines added after this point are compared, which also fixes their order: the story step
    // first, then the achievements.
    const std::size_t before = sink->lines().size();

    Setting::ReSetAll(world);

    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(store.getInt(keys::achievement(n)), 0) << n;
        EXPECT_EQ(store.getInt(keys::dog(n)), 0) << n;
    }
    EXPECT_EQ(store.getInt("Achievement8"), 1);
    EXPECT_EQ(store.getInt("StoryWay"), 0);
    const std::vector<std::string> added(sink->lines().begin() + before, sink->lines().end());
    EXPECT_EQ(added, (std::vector<std::string>{"現在的主線：0", "成就已重置"}));
    EXPECT_EQ(winsHeard().size(), 1u);
}

TEST_F(StoryTest, AGrantShowsThePopupEveryTimeAndSetsTheKey) {
    ASSERT_TRUE(world.loadSceneNow("Room"));
    step(0.1);
    grantAchievement(world, 4);
    // The second grant finds the key already set and must still show a popup and play the sound.
    grantAchievement(world, 4);
    EXPECT_EQ(store.getInt("Achievement4"), 1);
    platform::SceneObject* canvas = world.find("Canvas");
    // The canvas has no children in the scene, so both come from the grants. The count is asserted
    // first because the loop indexes them.
    ASSERT_EQ(canvas->childCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(canvas->child(i)->name(), "AchievementGet(Clone)");
        EXPECT_EQ(canvas->child(i)->rect()->anchoredPosition, (platform::Vec2{-980, -300}));
    }
    EXPECT_EQ(winsHeard(), (std::vector<std::pair<float, float>>{{0.7f, 1.1f}, {0.7f, 1.1f}}));
}

TEST_F(StoryTest, TheSettingObjectSurvivesSceneChangesOnceStarted) {
    ASSERT_TRUE(world.loadSceneNow("Room"));
    step(0.1);
    // The change has taken place once the next step has run. "Canvas" being gone shows that the
    // old scene was really unloaded, so "Settings" stayed by its own doing.
    world.loadScene("Bare");
    step(0.1);
    EXPECT_EQ(world.activeSceneName(), "Bare");
    EXPECT_NE(world.find("Settings"), nullptr);
    EXPECT_EQ(world.find("Canvas"), nullptr);
}

}  // namespace
}  // namespace zhuxi::test
