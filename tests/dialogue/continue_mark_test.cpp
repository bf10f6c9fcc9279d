#include <gtest/gtest.h>

#include <string>

#include "dialogue/dialogue_fixture.h"

namespace zhuxi::test {
namespace {

// Two lines of the same length wait the same number of frames, so the first shows when the
// mark of the second is due.
const std::string kLine = "竹溪村的夏天好熱";

class ContinueMarkTest : public DialogueTest {
protected:
    enum class Box { Talk, Narration };

    ContinueMarkTest() {
        writeScene("School",
                   dialogueScene(npcJson("FatBoy", "FatBoy",
                                         "[\"" + kLine + "\", \"" + kLine + "\", \"完\"]") +
                                 R"(, {"name": "Note", "components": [{"type": "Instruct",
                                    "Talk": [")" +
                                 kLine + "\", \"" + kLine + R"(", "完"]}]})"));
    }

    void open(Box box) {
        enter("School");
        if (box == Box::Talk) {
            player().who = &npc("FatBoy");
            player().JustTalk();
        } else {
            player().JustInstruct(source("Note"));
        }
    }
    int line(Box box) { return box == Box::Talk ? player().talk_way : player().instruct_way; }
    bool markShown(Box box) {
        platform::SceneObject* mark =
            world.find(box == Box::Talk ? "Canvas/Talk/Continue" : "Canvas/Instruct/Continue");
        return mark != nullptr;
    }
    /// One frame; with `tap`, a press in the middle of the screen (released the next frame).
    void frame(bool tap) {
        if (tap) {
            input.push({platform::InputEvent::Kind::PointerDown, {960, 700}});
        } else if (world.input().pointerHeld()) {
            input.push({platform::InputEvent::Kind::PointerUp, {960, 700}});
        }
        step(kFrame);
    }
    /// Frames until `line(box)` reaches `n`, at most ten seconds' worth.
    void untilLine(Box box, int n) {
        for (int f = 0; f < 600 && line(box) < n; ++f) {
            frame(false);
        }
        ASSERT_EQ(line(box), n);
    }
};

TEST_F(ContinueMarkTest, TheMarkShowsOnTheFirstFrameATapIsTakenAndGoesWithTheTap) {
    for (Box box : {Box::Talk, Box::Narration}) {
        SCOPED_TRACE(box == Box::Talk ? "talk box" : "narration box");
        open(box);
        EXPECT_FALSE(markShown(box));
        untilLine(box, 1);

        // The first line, left alone: the frames until its mark shows.
        int wait = 0;
        while (!markShown(box) && wait < 600) {
            frame(false);
            ++wait;
        }
        ASSERT_TRUE(markShown(box));
        EXPECT_GT(wait, 60) << "the line types and waits for over a second first";
        frame(false);
        EXPECT_TRUE(markShown(box)) << "it stays while nobody taps";

        frame(true);
        EXPECT_EQ(line(box), 2) << "a tap while it shows is taken";
        EXPECT_FALSE(markShown(box)) << "and the mark goes on the frame of the tap";

        // The second line, as long as the first: a tap one frame before its mark is due is
        // dropped, a tap on that frame is taken.
        for (int f = 1; f < wait - 1; ++f) {
            frame(false);
            ASSERT_FALSE(markShown(box)) << "frame " << f;
        }
        frame(true);
        EXPECT_EQ(line(box), 2) << "a tap before the mark is dropped";
        EXPECT_FALSE(markShown(box));
        frame(true);
        EXPECT_EQ(line(box), 3) << "a tap on the mark's first frame is taken";
        EXPECT_FALSE(markShown(box));
        untilLine(box, 3);
        step(6);
        EXPECT_TRUE(markShown(box)) << "the last line shows it too";
        frame(true);
        step(3);
        EXPECT_FALSE(markShown(box)) << "the closed box shows none";
    }
}

}  // namespace
}  // namespace zhuxi::test
