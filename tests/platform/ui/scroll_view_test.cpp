/*
 * Drives a scrolling list of buttons by pointer and checks both the content's offset and which
 * rows were clicked. Each gesture is a press, some moves and a release, with one world step after
 * each, and points are given in canvas units that the fixture turns into pixels. A larger offset
 * means the content has moved up, so dragging upwards brings later rows into view. Because the
 * rows are buttons themselves, the list of clicks also shows whether a gesture was taken as a drag
 * or as a tap.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/screen.h"
#include "platform/ui/scroll_list.h"

namespace platform::render_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ScrollViewTest : public ScrollListTest {
protected:
    // Lets time pass without new input. The default of 180 frames is three seconds, enough for the
    // spring back to an end to finish.
    void settle(int frames = 180) {
        for (int i = 0; i < frames; ++i) {
            frame();
        }
    }
};

TEST_F(ScrollViewTest, DragMovesTheContentByThePointerDeltaInCanvasUnits) {
    world.setScreenSize({1280, 720});  // 2/3 of a pixel a canvas unit
    buildList(10, 1000);
    const Vec2 start = rowCentre(1);
    press(start);
    moveTo({start.x + 45, start.y + 60});
    // The whole 60 units count, with nothing held back for the distance needed to start a drag. On
    // screen this move is only 40 pixels.
    EXPECT_FLOAT_EQ(offset(), 60);
    moveTo({start.x + 90, start.y + 120});
    EXPECT_FLOAT_EQ(offset(), 120);
    EXPECT_FLOAT_EQ(content->rect()->anchoredPosition.x, 0) << "not a horizontal list";
    // Going back to 90 above the start gives 90, so the offset follows the distance from the press
    // and does not add up the path travelled.
    moveTo({start.x, start.y + 90});
    EXPECT_FLOAT_EQ(offset(), 90);
    // Row 1 has moved along with the pointer and is still under it, so a missing click is due to
    // the drag and not to leaving the button.
    release({start.x, start.y + 90});
    EXPECT_THAT(clicks->clicked, IsEmpty()) << "a drag is not a click";
}

class ScrollEndsTest : public ScrollViewTest,
                       public ::testing::WithParamInterface<ScrollMovement> {};

TEST_P(ScrollEndsTest, ContentStopsAtBothEndsOrSpringsBackToThem) {
    const bool clamped = GetParam() == ScrollMovement::Clamped;
    buildList(10, 1000);  // scrolls from 0 to 1000 - 400
    scroll->movementType = GetParam();

    const Vec2 start = rowCentre(1);
    press(start);
    moveTo({start.x, start.y + 1500});  // far past the bottom end
    if (clamped) {
        EXPECT_FLOAT_EQ(offset(), 600);
    } else {
        // Undamped, the drag would reach 1500, which is 900 past the end. The elastic list must
        // give way by more than 50 but stay within its view height of 400.
        EXPECT_GT(offset(), 600 + 50);
        EXPECT_LT(offset(), 600 + 400) << "never more than a view past the end";
    }
    release({start.x, start.y + 1500});
    settle();
    EXPECT_NEAR(offset(), 600, 0.05f);

    // At offset 600, row 8 is at 690 - 800 + 600 = 490, inside the viewport's 340-740, so the
    // press lands on the list.
    const Vec2 again = rowCentre(8, offset());
    press(again);
    moveTo({again.x, again.y - 1500});  // past the top end
    if (clamped) {
        EXPECT_FLOAT_EQ(offset(), 0);
    } else {
        EXPECT_LT(offset(), -50);
        EXPECT_GT(offset(), -400);
    }
    release({again.x, again.y - 1500});
    settle();
    EXPECT_NEAR(offset(), 0, 0.05f);
    // The offset may be off by a hair, but the velocity must be exactly zero, so the list has
    // truly come to rest.
    EXPECT_EQ(scroll->velocity().y, 0);
    EXPECT_THAT(clicks->clicked, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Movements, ScrollEndsTest,
                         ::testing::Values(ScrollMovement::Clamped, ScrollMovement::Elastic),
                         [](const auto& info) {
                             return info.param == ScrollMovement::Clamped ? "Clamped" : "Elastic";
                         });

TEST_F(ScrollViewTest, AThrowKeepsGoingAndSlowsToRestAndATouchStopsIt) {
    // Leaves 10000 - 400 = 9600 units of travel, so that the throw slows down by itself and is not
    // cut short by the end of the list.
    buildList(100, 10000);
    Vec2 at = rowCentre(2);
    press(at);
    for (int i = 0; i < 6; ++i) {
        at.y += 30;
        moveTo(at);
    }
    release(at);
    const float released = offset();
    std::vector<float> steps;
    float last = released;
    for (int i = 0; i < 600; ++i) {
        frame();
        steps.push_back(offset() - last);
        last = offset();
    }
    ASSERT_GT(steps.front(), 10) << "the list carries on in the direction of the throw";
    for (std::size_t i = 1; i < steps.size(); ++i) {
        // Each step is the difference of two float offsets, so a tiny increase from rounding is
        // let through.
        ASSERT_LE(steps[i], steps[i - 1] + 1e-3f) << "frame " << i;
        ASSERT_GE(steps[i], 0) << "frame " << i;
    }
    // One second later the speed is `decelerationRate` of what it was.
    EXPECT_NEAR(steps[60] / steps[0], scroll->decelerationRate, 0.005);
    EXPECT_GT(last - released, 200);
    EXPECT_EQ(steps.back(), 0);
    EXPECT_EQ(scroll->velocity().y, 0);

    // Thrown again, then held still by a touch.
    at = rowCentre(3, offset());
    press(at);
    for (int i = 0; i < 6; ++i) {
        at.y += 30;
        moveTo(at);
    }
    release(at);
    settle(10);
    press(rowCentre(3, offset()));
    const float held = offset();
    settle(30);
    EXPECT_EQ(offset(), held);
    EXPECT_THAT(clicks->clicked, IsEmpty());
}

TEST_F(ScrollViewTest, ContentNoTallerThanTheViewportDoesNotMove) {
    buildList(3, 300);
    const Vec2 start = rowCentre(1);
    press(start);
    moveTo({start.x, start.y + 200});
    EXPECT_EQ(offset(), 0);
    moveTo({start.x, start.y - 200});
    EXPECT_EQ(offset(), 0);
    release({start.x, start.y - 200});
    settle(30);
    EXPECT_EQ(offset(), 0);
    // A tap after the refused drags. The content is still at 0, so the same point is on row 1, and
    // a single entry also shows that the drag itself clicked nothing.
    press(start);
    release(start);
    EXPECT_THAT(clicks->clicked, ElementsAre(1));
}

TEST_F(ScrollViewTest, ADragStartedOnAButtonNeverClicksItAndATapStillDoes) {
    struct Gesture {
        const char* name;
        std::vector<Vec2> moves;  // from the press, canvas units
        bool clicks;
    };
    // At 2/3 of a pixel a unit, the tremble's furthest point (-3, 8) is about 5.7 pixels from the
    // press. The fourth gesture ends where it began, so the distance at release alone cannot tell
    // a drag from a tap.
    const Gesture gestures[] = {
        {"plain tap", {}, true},
        {"a tremble under the threshold", {{4, 5}, {-3, 8}}, true},
        {"drag up", {{0, 40}, {0, 80}}, false},
        {"drag away and back over the button", {{0, 60}, {0, 0}}, false},
        {"sideways, which does not scroll", {{80, 0}}, false},
    };
    world.setScreenSize({1280, 720});
    buildList(10, 1000);
    // Without inertia the list stays where a gesture leaves it, so no leftover motion disturbs the
    // next one.
    scroll->inertia = false;
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        clicks->clicked.clear();
        const float before = offset();
        // Earlier drags leave the list scrolled, so the press point is worked out afresh to keep
        // it on row 2.
        const Vec2 at = rowCentre(2, before);
        press(at);
        Vec2 last = at;
        for (Vec2 m : g.moves) {
            last = {at.x + m.x, at.y + m.y};
            moveTo(last);
        }
        release(last);
        if (g.clicks) {
            EXPECT_THAT(clicks->clicked, ElementsAre(2));
            EXPECT_EQ(offset(), before);
        } else {
            EXPECT_THAT(clicks->clicked, IsEmpty());
        }
        EXPECT_EQ(content->child(2)->getComponent<UiImage>()->stateTint, Color::white())
            << "the button does not stay pressed";
    }
}

TEST_F(ScrollViewTest, RowsOutsideTheViewportAreNeitherDrawnNorTapped) {
    auto made = createSoftwareDevice(640, 360);
    ASSERT_TRUE(made) << made.error();
    std::unique_ptr<RenderDevice> device = std::move(*made);
    textures.setDevice(device.get());
    Screen drawn(device.get(), textures, nullptr);
    world.setRenderer(&drawn);
    buildList(10, 1000);
    // Set directly instead of by dragging. 150 lies within the scroll range of 0 to 600, so the
    // list has no reason to pull it back.
    content->rect()->anchoredPosition.y = 150;
    frame();
    Bitmap shot;
    expectRowsClippedToTheViewport(*device, shot);

    // At offset 150, row 5 covers y 300-390 and row 1 covers 700-790, while the viewport is
    // 340-740. So 320 and 760 fall on their cut-off parts, and the third point is on row 2 in full
    // view.
    for (Vec2 at : {Vec2{960, 320}, Vec2{960, 760}, rowCentre(2, 150)}) {
        press(at);
        release(at);
    }
    EXPECT_THAT(clicks->clicked, ElementsAre(-1, -1, 2))
        << "the hidden parts of rows 5 and 1 give way to what is behind";
    // The cache belongs to the fixture and outlives this test's device, so it must let go of the
    // device first.
    textures.setDevice(nullptr);
}

}  // namespace
}  // namespace platform::render_test
