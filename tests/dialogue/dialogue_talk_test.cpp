/*
 * Checks how a talk runs from request to release, by stepping the world and reading the player,
 * the talk box and the progress store. A test enters a scene, points the player at a speaker and
 * starts the talk; after that, timed steps and key presses move `talk_way`, which leaves 0 when
 * the first line starts and returns to 0 at the end. Reaching the end writes the talk keys, and
 * these decide whether the next talk uses the first-visit or the repeat lines. A new talk is
 * refused until the player is free again, so tests that talk twice let the end run out in between.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogue/script_line.h"
#include "dialogue/dialogue_fixture.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

// 27 characters, each one UTF-16 unit.
const std::string kLong27 = "今天天氣真好我們一起去竹溪宮的廟埕看看那棵老榕樹好不好";

class TalkTest : public DialogueTest {
protected:
    // The scenes have to exist before a test enters them. In School, FatBoy has both a first-visit
    // and a repeat list, Quiet has no lines at all and Long has one line that is long enough to
    // time.
    TalkTest() {
        writeScene("School",
                   dialogueScene(npcJson("FatBoy", "FatBoy", R"(["一", "二"])", R"(["又是你"])") +
                                 npcJson("Quiet", "Teacher", "[]") +
                                 npcJson("Long", "Mom", "[\"" + kLong27 + "\", \"下一句\"]")));
        writeScene("Street2", dialogueScene(npcJson("Mom", "Mom", R"(["吃飯了"])", R"(["快去"])")));
        writeScene("Mpark1",
                   dialogueScene(
                       npcJson("Uncle", "Mom", R"(["*換人 BoyF", "我來了", "*換人 Mom", "好"])")));
    }
};

TEST_F(TalkTest, ALineTypesAtTenCharactersASecondAndWaitsLengthOverNinePlusHalf) {
    enter("School");
    player().who = &npc("Long");
    player().JustTalk();
    EXPECT_FALSE(player().free);
    EXPECT_TRUE(talkBox().activeSelf());
    // The line starts 0.5 s after the request: 0.45 s is too early, and 0.55 s is already 0.05 s
    // into the line. The times noted further down count from the start of the line, which is why
    // they exceed the sum of the later steps by 0.05 s.
    step(0.45);
    EXPECT_EQ(player().talk_way, 0) << "nothing advances during the opening half second";
    step(0.1);
    ASSERT_EQ(player().talk_way, 1);
    // 27 / 9 + 0.5 gives 3.5 s before a key is heeded, while typing 27 characters at ten a second
    // ends at 2.7 s. For the 0.8 s in between, the whole text stands there and a key still does
    // nothing.
    EXPECT_NEAR(DialogueProbe::waitAni(player()), 27.0f / 9 + 0.5f, 4 * kFrame);
    EXPECT_EQ(heard("Music/Se/Next"), (std::vector<std::pair<float, float>>{{0.1f, 0.7f}}));
    step(1.0);  // about a second into the typing: about ten characters
    const std::size_t shown = script::utf16Length(talkSay());
    EXPECT_GE(shown, 9u);
    EXPECT_LE(shown, 11u);
    step(1.6);  // 2.65 s in: not yet all of it
    EXPECT_NE(talkSay(), kLong27);
    step(0.1);
    EXPECT_EQ(talkSay(), kLong27);
    step(0.6);  // 3.4 s in: a key is still ignored
    press(platform::Key::Space, 0);
    EXPECT_EQ(player().talk_way, 1);
    step(0.15);  // past 3.5 s
    press(platform::Key::Space, 0);
    EXPECT_EQ(player().talk_way, 2);
}

TEST_F(TalkTest, FirstVisitLinesThenRepeatLinesAndOnlyTheFirstVisitMarks) {
    enter("School");
    talkTo("FatBoy");
    EXPECT_EQ(talkSay(), "一");
    advance();
    EXPECT_EQ(talkSay(), "二");
    advance(0);  // past the last line: the end
    EXPECT_EQ(player().talk_way, 0);
    // A finished first visit marks steps 0 to 10 in one go, so moving on to another of these steps
    // does not bring the first-visit lines back.
    for (int s = 0; s <= 10; ++s) {
        EXPECT_EQ(store.getInt(keys::talk("FatBoy", "School", s)), 1) << s;
    }
    EXPECT_EQ(store.getInt(keys::talk("FatBoy", "School", 11)), 0);
    EXPECT_EQ(store.getInt(keys::met("FatBoy")), 1);
    closeOut();

    // The key of the current step picks the list: with step 5 marked the repeat line comes, even
    // though step 3 is cleared below.
    store.setInt(keys::kStoryWay, 5);
    store.setInt(keys::talk("FatBoy", "School", 5), 1);
    store.setInt(keys::talk("FatBoy", "School", 3), 0);  // would be marked by a first visit
    talkTo("FatBoy");
    EXPECT_EQ(talkSay(), "又是你");
    advance(0);
    EXPECT_EQ(store.getInt(keys::talk("FatBoy", "School", 3)), 0);
}

TEST_F(TalkTest, MomInStreet2MarksOnlyTheCurrentStepAndStepTen) {
    store.setInt(keys::kStoryWay, 4);
    enter("Street2");
    talkTo("Mom");
    advance(0);
    // The keys are spelled out to pin their form: speaker, scene, step and "Talk" joined without
    // separators. "MomStreet24Talk" is Street2 at step 4, and "MomStreet210Talk" is Street2 at
    // step 10.
    EXPECT_EQ(store.getInt("MomStreet24Talk"), 1);
    EXPECT_EQ(store.getInt("MomStreet210Talk"), 1);
    EXPECT_EQ(store.getInt("MomStreet25Talk"), 0);
    EXPECT_EQ(store.getInt("MomStreet23Talk"), 0);
    closeOut();
    // The talk at step 4 left the key of step 5 at 0, so the lookup at step 5 finds nothing heard
    // and takes the first list, not "快去".
    store.setInt(keys::kStoryWay, 5);
    talkTo("Mom");
    EXPECT_EQ(talkSay(), "吃飯了") << "at step 5 her first-visit lines play again";
}

TEST_F(TalkTest, AnEmptyListEndsAtTheFirstLineAndMarks) {
    enter("School");
    player().who = &npc("Quiet");
    player().JustTalk();
    // No key press is needed: with no line to show, the end comes as soon as the opening half
    // second is over. `talk_way` is 0 before a talk as well, so it is the marks below that prove
    // the end was reached.
    step(0.55);
    EXPECT_EQ(player().talk_way, 0);
    EXPECT_EQ(store.getInt(keys::talk("Quiet", "School", 0)), 1);
    EXPECT_EQ(store.getInt(keys::talk("Quiet", "School", 10)), 1);
}

TEST_F(TalkTest, TheSpeakerNameChoosesTheSideTextAndPicture) {
    enter("Mpark1");
    talkTo("Uncle");
    platform::SceneObject* right = player().RActor.get();
    platform::SceneObject* left = player().LActor.get();
    // A "*換人" entry switches the speaker and is not shown itself, so the four entries give two
    // visible lines. BoyF speaks on the right through `PTalkSay`, Mom on the left through
    // `TalkSay`.
    EXPECT_EQ(pTalkSay(), "我來了");
    EXPECT_TRUE(right->activeSelf());
    EXPECT_FALSE(left->activeSelf());
    EXPECT_TRUE(player().PTalkSay->object().activeSelf());
    EXPECT_FALSE(player().TalkSay->object().activeSelf());
    EXPECT_TRUE(right->find("BoyF")->activeSelf());
    EXPECT_FALSE(right->find("Boy")->activeSelf());
    advance();
    EXPECT_EQ(talkSay(), "好");
    EXPECT_TRUE(left->activeSelf());
    EXPECT_FALSE(right->activeSelf());
    EXPECT_TRUE(left->find("Mom")->activeSelf());
    EXPECT_FALSE(left->find("FatBoy")->activeSelf());
    EXPECT_EQ(npc("Uncle").Name, "Mom");
    advance(0);
    EXPECT_EQ(npc("Uncle").Name, "Uncle") << "the speaker name falls back to the object name";
}

TEST_F(TalkTest, TheEndClosesTheBoxFadesThePicturesAndPopsTheStickBackWithOvershoot) {
    enter("School");
    talkTo("FatBoy");
    EXPECT_FALSE(player().MoveCtrl->activeSelf()) << "the stick hides while talking";
    advance();
    platform::SceneObject* base = player().MoveCtrl->child(0);
    platform::SceneObject* knob = base->child(1)->child(0);
    advance(0);
    EXPECT_TRUE(player().MoveCtrl->activeSelf());
    EXPECT_EQ(base->localScale().x, 0);
    EXPECT_EQ(knob->rect()->anchoredPosition, (platform::Vec2{0, 0}));
    EXPECT_TRUE(talkSay().empty());
    // The timeline's out-back time runs ahead: half a second in, the tween placed at 1 s of
    // the timeline is well under way (on linear time it would not have begun).
    step(0.5);
    EXPECT_GT(base->localScale().x, 0.5f);
    EXPECT_LT(base->localScale().x, 1);
    // 0.5 + 0.55 = 1.05 s after the end, just past the 1.01 s wait.
    step(0.55);
    EXPECT_TRUE(player().free) << "wait_free after 1.01 s";
    step(1.0);
    EXPECT_FLOAT_EQ(base->localScale().x, 1);
    EXPECT_FALSE(talkBox().child(0)->activeSelf()) << "the box parts closed with Back";
    EXPECT_FALSE(talkBox().child(1)->activeSelf());
    const auto* picture = player().LActor->find("FatBoy")->getComponent<platform::UiImage>();
    EXPECT_FLOAT_EQ(picture->color.a, 0);
}

TEST_F(TalkTest, NotFreeUntilWaitFreeAndRequestsMeanwhileAreIgnored) {
    enter("School");
    talkTo("FatBoy");
    advance();
    advance(0);
    step(0.9);
    EXPECT_FALSE(player().free);
    // Setting `who` is not a request; `JustTalk` is, and it is turned down because 0.9 s is short
    // of the 1.01 s wait. The next step brings the time to 1.1 s.
    player().who = &npc("Quiet");
    player().JustTalk();
    EXPECT_EQ(store.getInt(keys::met("Quiet")), 0) << "a refused request does nothing";
    step(0.2);
    EXPECT_TRUE(player().free);
}

TEST_F(TalkTest, MeetingTheEighthSpeakerGrantsAchievementThreeOnce) {
    writeScene("Night1", dialogueScene(npcJson("Leader", "Leader", R"(["嗨"])")));
    // Seven speakers count as met beforehand, which makes Leader the eighth. The grant is checked
    // before the first advance, so it belongs to the opening of the talk and not to its end.
    for (const char* s : {"FatBoy", "Teacher", "Uncle3", "Girl2", "Uncle", "OldSister", "Mom"}) {
        store.setInt(keys::met(s), 1);
    }
    enter("Night1");
    talkTo("Leader", 0.1);
    EXPECT_EQ(store.getInt(keys::achievement(3)), 1);
    EXPECT_EQ(popups(), 1);
    EXPECT_EQ(heard("Music/Se/Win").size(), 1u);
    step(1);
    advance(0);
    closeOut();
    talkTo("Leader", 0.1);
    EXPECT_EQ(popups(), 1) << "not granted again while owned";
}

}  // namespace
}  // namespace zhuxi::test
