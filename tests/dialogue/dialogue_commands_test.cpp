/*
 * Plays scripted conversations and checks what their starred command lines do to the talk box, the
 * progress store, the music and the active scene. A test writes a scene with one speaker whose
 * lines are JSON, enters it, starts the talk and drives it with keys, taps and stepped time.
 * Progress that a script depends on is put in the store before the talk starts, because commands
 * may run as soon as it does. Line numbers in scripts count from 0.
 */
#include <gtest/gtest.h>

#include "dialogue/dialogue_fixture.h"
#include "platform/store/progress_store.h"
#include "platform/ui/controls.h"
#include "story/progress_keys.h"
#include "story/setting.h"

namespace zhuxi::test {
namespace {

// Street3 and GetFlower are written for every test as places to move to; the scene with the
// speaker comes from play.
class CommandsTest : public DialogueTest {
protected:
    CommandsTest() {
        writeClip("Music/BGM/Happy", 30);
        writeScene("Street3", dialogueScene(""));
        writeScene("GetFlower", dialogueScene(""));
    }
    // The speaker's object is Aunt and its Name is Mom; the store keys and log entries checked
    // below go by Aunt. On return four seconds have passed since the talk began, enough for the
    // short first lines here to type out.
    void play(const std::string& lines, const std::string& loop = "[]",
              const std::string& scene = "School") {
        writeScene(scene, dialogueScene(npcJson("Aunt", "Mom", lines, loop)));
        enter(scene);
        talkTo("Aunt");
    }
    // Options are numbered from 1 and children from 0. The buttons are always looked up on panel
    // 3, whichever panel is open.
    platform::SceneObject& option(int c) { return *talkBox().child(3)->child(c - 1); }
    void click(int c) { tapAt(onScreen(option(c))); }
};

TEST_F(CommandsTest, TheEightLineChoiceWaitsThenFollowsTheChosenTarget) {
    for (const auto& [c, shown] : {std::pair{1, "B"}, std::pair{2, "C"}}) {
        SCOPED_TRACE(c);
        play(R"(["A", "*選項 2", "P", "Q", "6", "7", "B", "C"])", "[]",
             "Choice" + std::to_string(c));
        EXPECT_EQ(talkSay(), "A");
        advance(0.5);
        EXPECT_TRUE(talkBox().child(3)->activeSelf());
        EXPECT_EQ(option(1).child(0)->getComponent<platform::UiText>()->text, "P");
        EXPECT_EQ(option(2).child(0)->getComponent<platform::UiText>()->text, "Q");
        EXPECT_TRUE(option(2).activeSelf());
        EXPECT_FALSE(option(3).activeSelf());
        press();  // keys do nothing while a choice is open
        EXPECT_EQ(talkSay(), "A");
        // Loading the scene again gives a freshly opened panel, so the first click falls inside
        // its waiting time.
        world.loadSceneNow("Choice" + std::to_string(c));
        step(1.1);
        talkTo("Aunt");
        advance(0.5);
        click(c);  // within 1.5 s of opening: ignored
        // The 0.5 s after opening and these 1.1 s make at least 1.6 s, past the 1.5 s limit, so
        // the next click counts.
        step(1.1);
        EXPECT_EQ(talkSay(), "A");
        click(c);
        EXPECT_EQ(heard("Music/Se/Choose"), (std::vector<std::pair<float, float>>{{0.5f, 1}}));
        step(2);
        EXPECT_EQ(talkSay(), shown);
        EXPECT_FALSE(talkBox().child(3)->activeSelf()) << "the panel closed with Back";
    }
}

TEST_F(CommandsTest, TheBoySpeakingOpensPanelSixWithTheLabelsOnPanelThree) {
    play(R"(["*換人 Boy", "嗯", "*選項 1", "好", "1"])");
    advance(0.5);
    EXPECT_TRUE(talkBox().child(6)->activeSelf());
    EXPECT_FALSE(talkBox().child(3)->activeSelf());
    EXPECT_EQ(option(1).child(0)->getComponent<platform::UiText>()->text, "好");
}

TEST_F(CommandsTest, AJumpToZeroRestartsTheList) {
    play(R"(["A", "B", "*跳到 0"])");
    advance();
    EXPECT_EQ(talkSay(), "B");
    advance();
    EXPECT_EQ(talkSay(), "A");
    EXPECT_EQ(player().talk_way, 1);
}

TEST_F(CommandsTest, AMainLineChangeSwitchesToTheRepeatLinesWhenThatStepIsHeard) {
    // Step 5 is marked as heard beforehand; that mark is what sends the talk to the repeat lines
    // once the command sets the story to 5.
    store.setInt(keys::talk("Aunt", "School", 5), 1);
    play(R"(["X", "*主線 5", "first"])", R"(["x", "*主線 5", "repeat"])");
    EXPECT_EQ(talkSay(), "X");
    advance();
    EXPECT_EQ(store.getInt(keys::kStoryWay), 5);
    EXPECT_EQ(talkSay(), "repeat");
}

TEST_F(CommandsTest, DisappearingShrinksTheSpeakerAndKeepsItAwayOnLaterVisits) {
    play(R"(["再見", "*消失", "走了"])");
    advance(0.2);
    // The first character takes three bytes in UTF-8, so this passes while the rest of the line is
    // still typing.
    EXPECT_EQ(talkSay().empty() ? "" : talkSay().substr(0, 3), "走");
    EXPECT_EQ(store.getInt(keys::gone("Aunt", "School")), 1);
    EXPECT_FLOAT_EQ(world.find("Aunt")->localScale().x, 0);
    world.loadSceneNow("School");
    step(0.1);
    EXPECT_EQ(world.find("Aunt"), nullptr) << "inactive from the start";
}

TEST_F(CommandsTest, AMoveFadesForTwoSecondsAndLoadsAtTwoPointOne) {
    store.setInt(keys::kFlower, 3);
    store.setInt(keys::kStoryWay, 2);
    play(R"(["走吧", "*移動 Street3"])");
    // With no settling time the checks below see the fade at its very start, while the music can
    // still be heard.
    advance(0);
    auto* music = world.find("BGM(Clone)")->getComponent<platform::AudioSource>();
    EXPECT_GT(music->volume(), 0.3f);
    EXPECT_TRUE(player().Dark->raycastTarget);
    EXPECT_TRUE(logged("2"));
    EXPECT_EQ(store.getInt(keys::talk("Aunt", "School", 2)), 1);
    player().Idle_time = 1;
    npc("Aunt").waitTalk();  // a tap during the fade
    EXPECT_EQ(heard("Music/Se/Popup").size(), 0u);
    // The screen is black and the music silent by now, but the load is due a tenth of a second
    // later, so the old scene must still be active.
    step(2.0);
    EXPECT_FLOAT_EQ(player().Dark->color.a, 1);
    EXPECT_FLOAT_EQ(music->volume(), 0);
    EXPECT_EQ(world.activeSceneName(), "School");
    step(0.1);
    EXPECT_EQ(world.activeSceneName(), "Street3");
    EXPECT_EQ(Setting::before_scene, "School");
    EXPECT_EQ(store.getInt(keys::kFlower), 3);
}

TEST_F(CommandsTest, AMoveToTheFlowerFieldClearsTheFlowers) {
    store.setInt(keys::kFlower, 3);
    play(R"(["*移動 GetFlower"])");
    step(2.2);
    EXPECT_EQ(world.activeSceneName(), "GetFlower");
    EXPECT_EQ(store.getInt(keys::kFlower), 0);
}

TEST_F(CommandsTest, AchievementsAndRefusals) {
    store.setInt(keys::achievement(1), 1);
    // Commands run on without a key press until a spoken line comes: A appears with two refusals
    // counted, and B with four.
    play(R"(["*成就 1", "*拒絕", "*拒絕", "A", "*拒絕", "*拒絕", "B"])");
    EXPECT_EQ(talkSay(), "A");
    EXPECT_EQ(store.getInt(keys::kSayNo), 2);
    EXPECT_EQ(popups(), 1) << "an owned achievement is granted again by the command";
    EXPECT_EQ(store.getInt(keys::achievement(4)), 0);
    advance();
    EXPECT_EQ(store.getInt(keys::kSayNo), 4);
    EXPECT_EQ(store.getInt(keys::achievement(4)), 1);
    EXPECT_EQ(popups(), 3) << "the third and the fourth refusal both grant";
}

TEST_F(CommandsTest, PointingOutShowsTheNarrativeMarkersAndContinues) {
    play(R"(["*指示", "看那邊"])");
    EXPECT_EQ(talkSay(), "看那邊");
    const platform::SceneObject* canvas = world.find("Canvas");
    int shown = 0;
    // Both markers have the same name, so the children are counted one by one instead of being
    // looked up by name.
    for (std::size_t c = 0; c < canvas->childCount(); ++c) {
        shown += canvas->child(c)->name() == "Narrative" && canvas->child(c)->activeSelf();
    }
    EXPECT_EQ(shown, 2);
}

// A faulty script and the text that its log entry has to contain.
struct BadLine {
    const char* lines;
    const char* problem;
};

TEST_F(CommandsTest, BadScriptDataIsLoggedWithSpeakerSceneAndLineAndThePlayerIsFreed) {
    const BadLine cases[] = {
        {R"(["A", "*主線 five"])", "main-line step must be a number"},
        {R"(["A", "*選項 6", "a", "b", "c", "d", "e", "f", "1", "1", "1", "1", "1", "1"])",
         "option count must be a number from 1 to 5"},
        {R"(["A", "*跳到 9"])", "jump target is not a line"},
        {R"(["A", "*選項 1", "P", "42"])", "target of option 1"},
        {R"(["A", "*選項 2", "P"])", "options need 4 lines"},
        {R"(["A", "*移動 Nowhere"])", "no scene \"Nowhere\""},
        {R"(["A", "*成就 x"])", "achievement must be a number"},
        {R"(["A", "*跳到 1"])", "command lines in a row"},
    };
    int n = 0;
    for (const BadLine& bad : cases) {
        SCOPED_TRACE(bad.lines);
        // Scenes are read once: each case has its own.
        const std::string scene = "Bad" + std::to_string(n++);
        play(bad.lines, "[]", scene);
        advance(0);
        EXPECT_TRUE(logged(bad.problem));
        // The scene name belongs to this case alone, so an entry logged by another case cannot
        // match.
        EXPECT_TRUE(logged("speaker \"Aunt\", scene \"" + scene + "\", line 1"));
        // Back at 0, the talk has been closed rather than left waiting at the faulty line.
        EXPECT_EQ(player().talk_way, 0);
        step(1.1);
        EXPECT_TRUE(player().free);
        EXPECT_EQ(store.getInt(keys::talk("Aunt", scene, 0)), 0) << "not marked heard";
    }
}

}  // namespace
}  // namespace zhuxi::test
