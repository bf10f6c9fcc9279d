// The settings and achievements panels hosted by a map: they open only for a free player, hold
// the player while open and mark the list when it opens.

#include <gtest/gtest.h>

#include "dialogue/player.h"
#include "exploration/exploration_fixture.h"
#include "exploration/map.h"
#include "frontend/frontend_fixture.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

/// A map scene whose `Map` hosts the fixture panels.
class MapPanelsTest : public ExplorationTest {
protected:
    // The blur component and the panel fields both go on the camera, where the `Map` sits, and the
    // panel objects go under the canvas. The commas are added here because the scene text puts
    // these parts straight after existing entries.
    MapPanelsTest() {
        writeClip("Music/Se/FindSnow", 5);
        store.setInt(keys::kFirst, 1);
        writeScene("Street2", mapScene(with([](MapSceneData& d) {
                       d.cameraComponents = R"(, {"type": "BlurEffect"})";
                       d.mapFields = ", " + panelFields();
                       d.canvasChildren = "," + panelObjects();
                   })));
    }
    Map& map() { return *camera().getComponent<Map>(); }
    platform::SceneObject& setPanel() { return object("Canvas/Set"); }
    platform::SceneObject& stick() { return object("Canvas/Stick"); }
    platform::SceneObject& base() { return object("Canvas/Stick/Base"); }
};

TEST_F(MapPanelsTest, OpensOnlyForAFreePlayerAndHoldsItWhileOpen) {
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    // One frame after loading, the player is still held by the opening second, so the request must
    // be dropped. It is not kept for later either: the panel opens further down because of a
    // second call.
    world.step(kFrame);
    ASSERT_FALSE(player().free);
    map().UseSet(true);
    step(0.1);
    EXPECT_FALSE(setPanel().activeSelf()) << "the player is not free yet";
    EXPECT_EQ(blur(), 0);

    step(1);
    ASSERT_TRUE(player().free);
    map().UseSet(true);
    // The panel, the player's freedom and the stick change within the call, while the blur takes
    // time and is checked after 0.6 s.
    EXPECT_TRUE(setPanel().activeSelf());
    EXPECT_FALSE(player().free);
    EXPECT_FALSE(stick().activeSelf());
    step(0.6);
    EXPECT_FLOAT_EQ(blur(), 16);
    EXPECT_FLOAT_EQ(mixerDb("BGM"), -80) << "the map runs the upkeep too";
}

TEST_F(MapPanelsTest, ClosingReleasesThePlayerWithTheStickPoppingBack) {
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    step(1.1);
    map().UseSet(true);
    // The achievements panel is asked for while settings already holds the player. Closing it is
    // then enough to release the player, with no separate call to close settings.
    map().UseAchievement(true);
    step(0.6);
    // The knob is moved off centre by hand, so the zero below shows that closing resets it and not
    // that it was there all along.
    object("Canvas/Stick/Base/Pointer/Knob").rect()->anchoredPosition = {0, 90};
    map().UseAchievement(false);
    EXPECT_TRUE(player().free);
    EXPECT_TRUE(stick().activeSelf());
    EXPECT_EQ(base().localScale().x, 0);
    EXPECT_EQ(object("Canvas/Stick/Base/Pointer/Knob").rect()->anchoredPosition.y, 0);
    // The checks fall at 0.3 s, 0.75 s and 1.75 s after closing: still at zero, growing, and
    // settled at full size.
    step(0.3);
    EXPECT_EQ(base().localScale().x, 0) << "the tween is placed at 1 s of the timeline";
    step(0.45);
    const float early = base().localScale().x;
    EXPECT_GT(early, 0.3f) << "out-bounce on the whole timeline reaches 1 s of it early";
    EXPECT_LT(early, 1);
    step(1);
    EXPECT_FLOAT_EQ(base().localScale().x, 1);
    EXPECT_FLOAT_EQ(blur(), 0);
}

TEST_F(MapPanelsTest, MarksTheListWhenTheAchievementsPanelOpens) {
    // The achievement is owned before loading, so the mark could already be there after set-up.
    // Its absence until the panel opens shows that the list is marked at opening.
    store.setInt(keys::achievement(1), 1);
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    step(1.1);
    platform::SceneObject& entries = *object("Canvas/Achievement/Scroll/Viewport/Content").child(0);
    EXPECT_FALSE(entries.child(0)->child(4)->activeSelf()) << "not marked at set-up";
    map().UseSet(true);
    map().UseAchievement(true);
    // Achievement 1 belongs to the entry at index 0. Its child 4 comes on while child 3 is off,
    // and the entry for an achievement not owned stays unmarked.
    EXPECT_TRUE(entries.child(0)->child(4)->activeSelf());
    EXPECT_FALSE(entries.child(0)->child(3)->activeSelf());
    EXPECT_FALSE(entries.child(1)->child(4)->activeSelf());
}

}  // namespace
}  // namespace zhuxi::test
