/*
 * Checks how speakers and instruction sources get started, by a timer after loading or by a tap,
 * and which scene objects stored progress shows or hides. Progress is read as a scene comes up, so
 * tests set keys before loading and load again to see a change take effect. Both kinds of start
 * end in a request to the same player, who serves it when free and refuses it otherwise. A timed
 * start also depends on the key for its scene and story step, unless the source is one that
 * repeats on every load.
 */
#include <gtest/gtest.h>

#include "dialogue/dialogue_fixture.h"
#include "dialogue/fat_boy_die.h"
#include "dialogue/story_way_npc.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

class SpeakersTest : public DialogueTest {
protected:
    // Both conditions are needed: the player is also not free for about the first second of a
    // scene and during an instruction, when no one is talking.
    bool talking() { return talkBox().activeSelf() && !player().free; }
    /// A speaker object's JSON with a collider to tap, away from the player.
    static std::string tappable(std::string speaker) {
        // Puts a position and a collider in front of the components already listed. The inserted
        // text ends in a comma, so the list must hold at least one component for the JSON to stay
        // valid. Without the searched text, `find` returns `npos` and `replace` throws
        // `std::out_of_range`.
        const std::string components = R"("components": [)";
        speaker.replace(speaker.find(components), components.size(),
                        R"("position": [3, 1, 0], "components": [{"type": "BoxCollider"}, )");
        return speaker;
    }
};

TEST_F(SpeakersTest, AStartSayCharacterTalksAfterOnePointZeroFiveSecondsOncePerStep) {
    writeScene("School", dialogueScene(tappable(npcJson("Mom", "Mom", R"(["早"])", R"(["又見面"])",
                                                        R"(, "StartSay": true)"))));
    ASSERT_TRUE(world.loadSceneNow("School"));
    // 1.03 s is just short of the 1.05 s delay, and the next step brings the time to 1.08 s.
    step(1.03);
    EXPECT_FALSE(talking());
    step(0.05);
    EXPECT_TRUE(talking());
    EXPECT_TRUE(logged("MomSchool0Talk：0"));
    step(4);
    EXPECT_EQ(talkSay(), "早");
    advance(3);
    // The second load finds the key set by the finished talk, as the logged value 1 shows, so the
    // timer starts nothing. A tap still works and gets the repeat line.
    ASSERT_TRUE(world.loadSceneNow("School"));
    step(1.2);
    EXPECT_TRUE(logged("MomSchool0Talk：1"));
    EXPECT_FALSE(talking()) << "heard: it does not start again";
    // `Idle_time` is set by hand to put the player on either side of the limit for a tap: 0.1
    // counts as walking, 0.5 as standing still. The refused tap makes no sound.
    player().Idle_time = 0.1f;  // still walking
    npc("Mom").waitTalk();
    EXPECT_FALSE(talking()) << "a tap is refused while the player walks";
    EXPECT_TRUE(heard("Music/Se/Popup").empty());
    player().Idle_time = 0.5f;
    tapAt(onScreenThroughCamera(*world.find("Mom")));
    step(kFrame);
    EXPECT_TRUE(talking());
    EXPECT_EQ(heard("Music/Se/Popup"), (std::vector<std::pair<float, float>>{{0.15f, 0.9f}}));
    step(4);
    EXPECT_EQ(talkSay(), "又見面");
}

TEST_F(SpeakersTest, ANoLoopCharacterStartsOnEveryLoadWithItsFirstLines) {
    writeScene("School",
               dialogueScene(npcJson("Mom", "Mom", R"(["早"])", R"(["x"])",
                                     R"(, "StartSay": true, "noLoop": true, "StartSayWait": 1)")));
    for (int visit = 0; visit < 2; ++visit) {
        ASSERT_TRUE(world.loadSceneNow("School"));
        // `StartSayWait` is added to the usual delay: 1.05 + 1 = 2.05 s, which lies between the
        // checks at 2.0 s and 2.1 s. On the second visit the key is already set, yet the talk
        // starts and shows "早", not the repeat line "x".
        step(2.0);
        EXPECT_FALSE(talking());
        step(0.1);
        EXPECT_TRUE(talking()) << visit;
        step(4);
        EXPECT_EQ(talkSay(), "早");
        advance(3);
    }
}

TEST_F(SpeakersTest, TheTestKeyClearsTheKeysOfActiveSpeakersOnly) {
    writeScene("Street3", dialogueScene(npcJson("OldSister", "Mom", R"(["a"])") +
                                        npcJson("Uncle3", "Mom", R"(["b"])")));
    // The gone key keeps OldSister out of the scene from the start. She therefore takes no part
    // when the key is pressed, and her keys keep their values while those of Uncle3 are cleared.
    store.setInt(keys::gone("OldSister", "Street3"), 1);
    store.setInt(keys::talk("Uncle3", "Street3", 0), 1);
    store.setInt(keys::talk("OldSister", "Street3", 0), 1);
    enter("Street3");
    EXPECT_EQ(world.find("OldSister"), nullptr);
    press(platform::Key::I, 0);
    EXPECT_EQ(store.getInt(keys::talk("Uncle3", "Street3", 0)), 0);
    EXPECT_EQ(store.getInt(keys::gone("OldSister", "Street3")), 1);
    EXPECT_EQ(store.getInt(keys::talk("OldSister", "Street3", 0)), 1);
}

// Gives one more root object for a scene, with its own leading comma. `extra` lands inside the
// component right after `Talk`, so it must be empty or start with a comma too.
std::string instructJson(const std::string& object, const std::string& extra) {
    return R"(, {"name": ")" + object +
           R"(", "components": [{"type": "Instruct", "Talk": ["說明"])" + extra + "}]}";
}

TEST_F(SpeakersTest, AnInstructionSourceStartsOncePerStepInMapsAndAlwaysInStories) {
    // The pairs give the expected start for the first and second visit. The key is 1 after each
    // visit in both scenes, so in Story1 it is written but does not hold back the second start.
    for (const auto& [scene, starts] : {std::pair{"Mpark1", std::vector{true, false}},
                                        std::pair{"Story1", std::vector{true, true}}}) {
        writeScene(scene, dialogueScene(instructJson("Sign", R"(, "StartSay": true)")));
        for (std::size_t visit = 0; visit < starts.size(); ++visit) {
            SCOPED_TRACE(std::string(scene) + " visit " + std::to_string(visit));
            ASSERT_TRUE(world.loadSceneNow(scene));
            step(1.0);
            EXPECT_EQ(player().instruct_way, 0);
            step(0.6);
            EXPECT_EQ(player().instruct_way > 0, starts[visit]);
            EXPECT_EQ(store.getInt(keys::instruct("Sign", scene, 0)), 1);
        }
    }
}

TEST_F(SpeakersTest, TheEarlierSpeakerIsServedAndALaterOneIsRefusedButSpendsItsKey) {
    writeScene("Mpark1",
               dialogueScene(npcJson("Mom", "Mom", R"(["早"])", "[]", R"(, "StartSay": true)") +
                             instructJson("Sign", R"(, "StartSay": true, "StartSayWait": 0.2)")));
    ASSERT_TRUE(world.loadSceneNow("Mpark1"));
    // Mom starts at 1.05 s and takes the player, so the sign's later request is refused. Its key
    // is spent all the same, and under the once-per-step rule for maps the sign would not start by
    // itself on another visit at this step.
    step(1.5);
    EXPECT_TRUE(talking());
    EXPECT_EQ(player().instruct_way, 0);
    EXPECT_EQ(store.getInt(keys::instruct("Sign", "Mpark1", 0)), 1);
}

TEST_F(SpeakersTest, AFoundDogIsGoneFromTheStartAndOthersStay) {
    // Dog 3 is marked as found before loading, so DOG3 is absent while DOG4 stays. DOGgy has no
    // number to look up: it stays as well and is named in the log.
    store.setInt(keys::dog(3), 1);
    writeScene("Mpark4", dialogueScene(instructJson("DOG3", "") + instructJson("DOG4", "") +
                                       instructJson("DOGgy", "")));
    enter("Mpark4");
    EXPECT_EQ(world.find("DOG3"), nullptr);
    EXPECT_NE(world.find("DOG4"), nullptr);
    EXPECT_NE(world.find("DOGgy"), nullptr);
    EXPECT_TRUE(logged("Instruct \"DOGgy\" in scene \"Mpark4\""));
}

TEST_F(SpeakersTest, TappingAnInstructionSourceStartsItAtOnceWhenFree) {
    writeScene("Mpark1", dialogueScene(tappable(instructJson("Sign", ""))));
    enter("Mpark1");
    // No step follows the tap, so the instruction has to start within the handling of the tap
    // itself.
    tapAt(onScreenThroughCamera(*world.find("Sign")));
    EXPECT_FALSE(player().free);
    EXPECT_TRUE(world.find("Canvas")->find("Instruct")->activeSelf());
}

TEST_F(SpeakersTest, StoryWayGroupsShowTheFirstGroupAtOrAboveTheStep) {
    writeScene("Night1",
               dialogueScene(R"(, {"name": "Groups", "components": [{"type": "StoryWayNPC"}],
        "children": [
          {"name": "2", "children": [{"name": "a"}, {"name": "b"}]},
          {"name": "6", "children": [{"name": "c"}]},
          {"name": "9", "children": [{"name": "d"}]}]})"));
    // Group names are upper limits: steps 0 to 2 show "2", 3 to 6 show "6", 7 to 9 show "9", and
    // step 10 shows none. The groups themselves stay active and only their children are switched.
    // The counter is called `step_` because a local `step` would hide the function called in the
    // loop.
    for (int step_ = 0; step_ <= 10; ++step_) {
        store.setInt(keys::kStoryWay, step_);
        ASSERT_TRUE(world.loadSceneNow("Night1"));
        step(kFrame);
        platform::SceneObject* groups = world.find("Groups");
        const char* expected = step_ <= 2 ? "2" : step_ <= 6 ? "6" : step_ <= 9 ? "9" : "";
        for (std::size_t g = 0; g < 3; ++g) {
            platform::SceneObject* group = groups->child(g);
            EXPECT_TRUE(group->activeSelf());
            for (std::size_t c = 0; c < group->childCount(); ++c) {
                EXPECT_EQ(group->child(c)->activeSelf(), group->name() == expected)
                    << "step " << step_ << " group " << group->name();
            }
        }
    }
}

TEST_F(SpeakersTest, FatBoyDieShowsTheSecondChildOnceAchievementTwoIsOwned) {
    writeScene("School", dialogueScene(R"(, {"name": "Pair", "components": [{"type": "FatBoyDie"}],
        "children": [{"name": "Alive"}, {"name": "After", "active": false}]})"));
    // The scene is loaded anew for each value, once without and once with the achievement. "After"
    // is authored inactive, so the second pass proves that it gets switched on.
    for (int owned = 0; owned <= 1; ++owned) {
        store.setInt(keys::achievement(2), owned);
        ASSERT_TRUE(world.loadSceneNow("School"));
        step(kFrame);
        EXPECT_EQ(world.find("Pair")->child(0)->activeSelf(), owned == 0);
        EXPECT_EQ(world.find("Pair")->child(1)->activeSelf(), owned == 1);
    }
}

}  // namespace
}  // namespace zhuxi::test
