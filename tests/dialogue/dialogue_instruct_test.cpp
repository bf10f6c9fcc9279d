/*
 * Plays narration sequences and checks their typing speed, waits, closing and command lines. The
 * run helper writes a scene around an object called Note, enters it and starts its lines; next
 * then waits long enough for a key to be taken and presses one. Leading command lines have already
 * run when run returns, so progress they depend on is stored before it. Many checks sit just
 * before and just after a moment in time, so changing one step shifts those that follow.
 */
#include <gtest/gtest.h>

#include "dialogue/script_line.h"
#include "dialogue/dialogue_fixture.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

// 24 characters.
const std::string kLong24 = "從前從前在竹溪村裡住著一個喜歡到處跑的小男孩呢啊";

// The text opens with a comma because it is appended after other root objects. Anything in extra
// lands inside the component after Talk, so it needs a leading comma too.
std::string instructJson(const std::string& object, const std::string& lines,
                         const std::string& extra = "") {
    return R"(, {"name": ")" + object + R"(", "components": [{"type": "Instruct", "Talk": )" +
           lines + extra + "}]}";
}

class InstructTest : public DialogueTest {
protected:
    InstructTest() {
        writeScene("Street3", dialogueScene(""));
        writeScene("Mpark1", dialogueScene(""));
    }
    // canvas adds children to the Canvas and more adds root objects; both need a leading comma.
    void run(const std::string& lines, const std::string& scene = "Mpark2",
             const std::string& canvas = "", const std::string& more = "") {
        writeScene(scene, dialogueScene(instructJson("Note", lines) + more, canvas));
        enter(scene);
        player().JustInstruct(source("Note"));
        // Long enough for the box to open and the first line to start, so instruct_way is 1 after
        // a plain first line.
        step(0.6);
    }
    std::string& say() { return player().InstructSay->text; }
    /// Any key once the line's wait has run out.
    void next(double settle = 0.1) {
        // Seven seconds outlast even the longest wait tested here, 24 / 7 + 1 + 2 = 6.4 s.
        step(7);
        press(platform::Key::Space, settle);
    }
};

TEST_F(InstructTest, NarrationTypesAtEightASecondAndWaitsLengthOverSevenPlusOne) {
    // The wait goes by characters, not bytes: in UTF-8 this text is 72 bytes long.
    ASSERT_EQ(script::utf16Length(kLong24), 24u);
    // Story7 holds each line two seconds longer than the formula gives.
    for (const auto& [scene, extra] : {std::pair{"Mpark2", 0.0f}, std::pair{"Story7", 2.0f}}) {
        SCOPED_TRACE(scene);
        run("[\"" + kLong24 + "\", \"二\"]", scene);
        EXPECT_EQ(player().instruct_way, 1);
        EXPECT_NEAR(DialogueProbe::waitInani(player()), 24.0f / 7 + 1 + extra, 4 * kFrame);
        // 24 characters at eight a second take 3 s, so the text is still incomplete here and whole
        // a tenth of a second later.
        step(2.9);
        EXPECT_NE(say(), kLong24);
        step(0.1);
        EXPECT_EQ(say(), kLong24);
        // Without the extra, this step is 1.18 s and brings the time since run to 4.18 s, short of
        // the 4.43 s wait. The 0.4 s below takes it to 4.58 s, so the second key is taken.
        step(24.0 / 7 + 1 + extra - 3.05 - 0.2);
        press(platform::Key::Space, 0);
        EXPECT_EQ(player().instruct_way, 1) << "still within the wait";
        step(0.4);
        press(platform::Key::Space, 0);
        EXPECT_EQ(player().instruct_way, 2);
    }
}

TEST_F(InstructTest, TheEndPopsTheStickInOnOutBounceAndFreesAfterTheBoxCloses) {
    run(R"(["一"])");
    platform::SceneObject* base = player().MoveCtrl->child(0);
    next(0);
    EXPECT_EQ(player().instruct_way, 0);
    EXPECT_TRUE(player().MoveCtrl->activeSelf());
    // The stick is active again but scaled to nothing, so it cannot be seen until its tween
    // begins.
    EXPECT_EQ(base->localScale().x, 0);
    step(0.45);  // out-bounce time lags: the tween placed at 1 s has not begun
    EXPECT_EQ(base->localScale().x, 0);
    EXPECT_FALSE(player().free);
    step(0.6);
    EXPECT_TRUE(player().free);
    EXPECT_FALSE(world.find("Canvas")->find("Instruct")->activeSelf());
    // Freed, but the stick is still popping in: a new sequence is refused until it is back.
    player().JustInstruct(source("Note"));
    // An accepted sequence would have reached its first line in this time, as the one started
    // below does, so 0 shows the refusal.
    step(0.6);
    EXPECT_EQ(player().instruct_way, 0);
    step(1.0);
    EXPECT_FLOAT_EQ(base->localScale().x, 1);
    player().JustInstruct(source("Note"));
    step(0.6);
    EXPECT_EQ(player().instruct_way, 1);
}

TEST_F(InstructTest, TheEndingPictureAdvancesOneSlideAndStopsAtTheLast) {
    // Of three slides, showing slide 0 leads to slide 1, while slide 2 is the last and stays.
    for (const auto& [active, after] : {std::pair{0, 1}, std::pair{2, 2}}) {
        std::string slides = R"(, {"name": "Story", "rect": {}, "children": [)";
        for (int s = 0; s < 3; ++s) {
            slides += std::string(s ? ", " : "") + R"({"name": "S)" + std::to_string(s) +
                      R"(", "active": )" + (s == active ? "true" : "false") + "}";
        }
        // The closing brackets end the list of slides and the Story object, which goes in as a
        // further child of the Canvas.
        run(R"(["*結局CG", "看"])", "Ending" + std::to_string(active), slides + "]}");
        EXPECT_EQ(say(), "");
        step(1);
        EXPECT_EQ(say(), "看");
        platform::SceneObject* story = world.find("Canvas/Story");
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(story->child(s)->activeSelf(), s == after) << active << " " << s;
        }
    }
}

TEST_F(InstructTest, TheSeventhDogGrantsAchievementSevenAndEveryLaterDogAgain) {
    // Six dogs are already found, so the script's seventh completes the set.
    for (int n = 1; n <= 6; ++n) {
        store.setInt(keys::dog(n), 1);
    }
    run(R"(["汪", "*狗勾 7"])", "Mpark3", "", instructJson("DOG7", "[]"));
    next(0);
    EXPECT_EQ(store.getInt(keys::dog(7)), 1);
    EXPECT_EQ(store.getInt(keys::achievement(7)), 1);
    EXPECT_EQ(popups(), 1);
    EXPECT_EQ(heard("Music/Se/Win"),
              (std::vector<std::pair<float, float>>{{0.5f, 1.5f}, {0.7f, 1.1f}}));
    EXPECT_EQ(player().instruct_way, 0) << "the next line (the end) ran before the removal";
    step(kFrame);
    EXPECT_EQ(world.find("DOG7"), nullptr);
    // Three seconds cover the closing of the box and the return of the stick; before that a new
    // sequence would be refused.
    step(3);
    player().JustInstruct(source("Note"));
    step(0.6);
    next(0);
    EXPECT_EQ(popups(), 2) << "granted again while all seven are found";
}

TEST_F(InstructTest, AMoveFadesTheMusicOnlyOutsideStoryStreet3AndNight2) {
    for (const auto& [destination, musicFades] :
         {std::pair{"Street3", false}, std::pair{"Mpark1", true}}) {
        SCOPED_TRACE(destination);
        // Each destination gets its own starting scene, FromStreet3 or FromMpark1, so the second
        // pass does not depend on the first.
        run(std::string("[\"*移動 ") + destination + "\"]", std::string("From") + destination);
        auto* music = world.find("BGM(Clone)")->getComponent<platform::AudioSource>();
        const float before = music->volume();
        step(2.0);
        EXPECT_FLOAT_EQ(player().Dark->color.a, 1);
        // Both sides are true or false: the volume must be exactly 0 where the music fades and
        // above or below it where it plays on.
        EXPECT_EQ(music->volume() == 0, musicFades) << before;
        EXPECT_EQ(world.activeSceneName(), std::string("From") + destination);
        step(0.1);
        EXPECT_EQ(world.activeSceneName(), destination);
    }
}

TEST_F(InstructTest, ResetAsTheLastLineClosesTheSequenceThenResets) {
    store.setInt(keys::kStoryWay, 9);
    // All three lines are commands, so they run one after another inside run without a key press.
    run(R"(["*參拜", "*拜訪", "*重置"])");
    EXPECT_EQ(player().instruct_way, 0);
    EXPECT_EQ(store.getInt(keys::kStoryWay), 0);
    // The next test runs the same worship line without a reset and finds 1 here.
    EXPECT_EQ(store.getInt(keys::kMoreHp1), 0) << "the reset clears what worship set";
    EXPECT_TRUE(logged("現在的主線：0"));
    EXPECT_EQ(heard("Music/Se/Win").size(), 1u);
}

TEST_F(InstructTest, WorshipAndVisitRecordTheirExtraHitPoints) {
    run(R"(["*參拜", "*拜訪", "好"])");
    EXPECT_EQ(store.getInt(keys::kMoreHp1), 1);
    EXPECT_EQ(store.getInt(keys::kMoreHp2), 1);
}

TEST_F(InstructTest, TheEndingCueCallsTheBattleHalfASecondLater) {
    run(R"(["*結尾"])", "Boss");
    EXPECT_FALSE(logged("no GameBarrage"));
    step(0.5);
    // The scene's camera has no GameBarrage, so this complaint is the proof that the call was
    // made, and made only after the delay.
    EXPECT_TRUE(logged("no GameBarrage on \"Main Camera\""));
}

TEST_F(InstructTest, BadInstructionDataIsLoggedAndCarriedOverSafely) {
    // A bad dog number costs only its own line, whereas the move to an unknown scene further down
    // ends the sequence and frees the player.
    run(R"(["*狗勾 x", "還在"])");
    EXPECT_TRUE(logged("the dog must be a number"));
    EXPECT_TRUE(logged("speaker \"Note\", scene \"Mpark2\", line 0"));
    step(0.5);
    EXPECT_EQ(say(), "還在") << "the next line still comes";
    run(R"(["*移動 Nowhere"])", "Mpark5");
    EXPECT_TRUE(logged("no scene \"Nowhere\""));
    EXPECT_EQ(player().instruct_way, 0);
    step(1.1);
    EXPECT_TRUE(player().free);
}

}  // namespace
}  // namespace zhuxi::test
