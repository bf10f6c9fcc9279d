/*
 * Checks what a `Map` sets up when its scene starts: where the player and camera stand, which way
 * the player faces, the dark overlay and the stored scene name. The place of arrival follows from
 * the new scene together with `Setting::before_scene`, which therefore has to be set before
 * loading. The entry found is an index into both the player's and the camera's start list. If the
 * pair has no entry, or the list is too short for it, the authored position stays. The first frame
 * then replaces the player's z by the depth rule, so checks of the entry's own z come before that
 * frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "animation/in_out.h"
#include "exploration/exploration_fixture.h"
#include "platform/store/progress_store.h"
#include "platform/ui/graphic.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

class MapTest : public ExplorationTest {
protected:
    /// Entry i puts the player at (i + 1, i + 1) and the camera at (10 (i + 1), 10 (i + 1) + 1).
    void placedBy(const std::string& scene, const std::string& previous, int entry) {
        SCOPED_TRACE(scene + " from \"" + previous + "\"");
        // The authored positions differ from all the start entries, so a placement that did not
        // happen cannot pass for one that did. A scene name that comes up several times is written
        // with the same data each time.
        writeScene(scene, mapScene(with([&](MapSceneData& d) {
                       d.cameraPosition = "[7, 8, 0]";
                       d.playerPosition = "[-3, -3, 0]";
                   })));
        Setting::before_scene = previous;
        ASSERT_TRUE(world.loadSceneNow(scene));
        world.step(kFrame);
        const platform::Vec3 p = playerObject().position();
        const platform::Vec3 c = camera().position();
        if (entry < 0) {
            EXPECT_EQ(p.x, -3);
            EXPECT_EQ(c.x, 7);
            EXPECT_EQ(c.y, 8);
        } else {
            EXPECT_EQ(p.x, entry + 1);
            EXPECT_EQ(p.y, entry + 1);
            EXPECT_EQ(c.y, 10 * (entry + 1) + 1);
            // School is left out because its camera x is set apart from the start entry, as the
            // test of the School camera shows. Its y still follows the entry.
            if (scene != "School") {
                EXPECT_EQ(c.x, 10 * (entry + 1));
            }
        }
        EXPECT_EQ(c.z, -10);
    }
};

TEST_F(MapTest, StartTableByPreviousScene) {
    struct Case {
        const char* scene;
        const char* previous;
        int entry;  // -1: authored positions
    };
    // School takes entry 0 even with no previous scene or after a story, and entry 1 after
    // Street2. Street2 has no such fallback: with an empty previous scene its authored positions
    // stay.
    const Case cases[] = {
        {"Mpark1", "Mpark2", 0},
        {"Mpark2", "Mpark1", 0},
        {"Mpark2", "Mpark3", 1},
        {"Mpark3", "Mpark2", 0},
        {"Mpark3", "Mpark6", 2},
        {"Mpark3", "Mpark5", 1},
        {"Mpark4", "Mpark6", 0},
        {"Mpark4", "School", 1},
        {"Mpark5", "Mpark3", 0},
        {"Mpark6", "Mpark3", 0},
        {"Mpark6", "Mpark4", 1},
        {"School", "", 0},
        {"School", "Mpark4", 0},
        {"School", "Street2", 1},
        {"School", "Story2", 0},
        {"Street2", "School", 0},
        {"Street2", "Street3", 1},
        {"Street3", "Street2", 0},
        {"Street3", "Night1", 1},
        {"Street3", "Street4", 2},
        {"Night1", "Street3", 0},
        {"Night1", "Night2", 1},
        {"Night2", "Night1", 0},
        {"Night2", "Night3", 1},
        {"Night2", "Night4", 2},
        {"Night3", "Night2", 0},
        // No row: the authored positions stay.
        {"Street2", "", -1},
        {"Night3", "Night3", -1},
        {"Mpark1", "Story1", -1},
        {"Mpark5", "Mpark4", -1},
        {"Elsewhere", "Street2", -1},
    };
    for (const Case& c : cases) {
        placedBy(c.scene, c.previous, c.entry);
    }
}

TEST_F(MapTest, FacingIsTheEntrysZTruncatedAndZFollowsTheDepthRule) {
    writeScene("Mpark5", mapScene(with([&](MapSceneData& d) {
                   // -2.7 is chosen because truncating gives -2 while rounding or flooring would
                   // give -3. The z read right after loading is still the entry's own; a frame
                   // later it equals the player's y, which is 2.
                   d.startPos = "[[1, 2, -2.7]]";
                   d.cameraStart = "[[0, 0]]";
               })));
    Setting::before_scene = "Mpark3";
    ASSERT_TRUE(world.loadSceneNow("Mpark5"));
    EXPECT_FLOAT_EQ(playerObject().position().z, -2.7f);
    world.step(kFrame);
    EXPECT_EQ(animator().getInteger("Move"), -2);
    EXPECT_FLOAT_EQ(playerObject().position().z, 2) << "the depth rule puts z at y";
}

TEST_F(MapTest, SchoolCameraEndsAtMinus095) {
    writeScene("School", mapScene());
    Setting::before_scene = "Street2";
    ASSERT_TRUE(world.loadSceneNow("School"));
    world.step(kFrame);
    // The camera's x is 0.95 after the first frame and -0.95 within the next 0.1 s, where it
    // stays. Neither value comes from the start list, whose entry 1 has x = 20, but y = 21 does.
    EXPECT_NEAR(camera().position().x, 0.95f, 1e-5);
    EXPECT_FLOAT_EQ(camera().position().y, 21) << "entry 1 wins over entry 0";
    step(0.1);
    EXPECT_NEAR(camera().position().x, -0.95f, 1e-5);
    step(1);
    EXPECT_NEAR(camera().position().x, -0.95f, 1e-5);
}

TEST_F(MapTest, RecordsTheSceneAndPreparesTheDarkOverlay) {
    writeScene("Night1", mapScene());
    writeScene("Story4", R"({"objects": [{"name": "Main Camera"}]})");
    ASSERT_TRUE(world.loadSceneNow("Night1"));
    platform::SceneObject* dark = world.find("Canvas/Dark");
    // The scene data gives the overlay no delay, so the 0.5 s found right after loading was set in
    // code. With its time of 0.5 s the overlay ends at 1 s, which fits the two checks of
    // `raycastTarget` on either side of that moment.
    EXPECT_FLOAT_EQ(dark->getComponent<InOut>()->delay_time, 0.5f);
    auto* image = dark->getComponent<platform::UiImage>();
    world.step(kFrame);
    EXPECT_EQ(store.getString(keys::kMap), "Night1");
    EXPECT_TRUE(image->raycastTarget) << "the overlay holds interface taps at first";
    step(0.9);
    EXPECT_TRUE(image->raycastTarget);
    step(0.1);
    EXPECT_FALSE(image->raycastTarget);
    ASSERT_TRUE(world.loadSceneNow("Story4"));
    world.step(kFrame);
    EXPECT_EQ(store.getString(keys::kMap), "Night1") << "only a Map records the scene";
}

TEST_F(MapTest, WithoutAnActiveStickThePlayerNeverWalks) {
    writeScene("Street2", mapScene(with([&](MapSceneData& d) { d.stickActive = false; })));
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    // 2 s is about twice the time after which a player with an active stick may walk.
    step(2);
    EXPECT_FALSE(player().free);
}

TEST_F(MapTest, MissingStartEntryIsLoggedAndNothingMoves) {
    writeScene("Street3", mapScene(with([&](MapSceneData& d) {
                   d.startPos = "[[1, 1, 0]]";
                   d.cameraStart = "[[0, 0]]";
                   d.playerPosition = "[-3, -3, 0]";
               })));
    // Arriving from Street4 asks for entry 2, but the lists hold a single entry, so the index is
    // out of range. The number is logged and the player stays at -3.
    Setting::before_scene = "Street4";  // entry 2
    ASSERT_TRUE(world.loadSceneNow("Street3"));
    world.step(kFrame);
    EXPECT_TRUE(logged("start entry 2"));
    EXPECT_EQ(playerObject().position().x, -3);
}

}  // namespace
}  // namespace zhuxi::test
