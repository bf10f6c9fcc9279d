/*
 * Checks that trigger zones switch the player's camera flags and that a `FadeBG` sprite changes
 * its alpha when the player enters or leaves. Objects are placed directly or walked with the
 * stick, and the world is then stepped so that the contacts are noticed. While the player is
 * inside, a zone keeps clearing one entry of `CameraMove`, and leaving sets it back to true. The
 * entries are shared between zones, so with two zones of the same kind the last write counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "exploration/exploration_fixture.h"
#include "platform/render/sprite_renderer.h"

namespace zhuxi::test {
namespace {

constexpr float kStickX = 1600, kStickY = 200;

// The trigger is centred on `x` and 4 units high. The object's name matters, because it decides
// which flag the zone clears.
std::string zone(const std::string& name, float x, float width) {
    return R"(, {"name": ")" + name + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [)" +
           std::to_string(width) + R"(, 4]}, {"type": "CameraCanMove"}]})";
}

class CameraLimitsTest : public ExplorationTest {
protected:
    // The press gets a frame of its own before the finger moves, so that the offset counts as a
    // drag from the point of the press. The player must already be free to walk.
    void walk(float dx, float dy, double seconds) {
        press(kStickX, kStickY);
        world.step(kFrame);
        moveTo(kStickX + dx, kStickY + dy);
        step(seconds);
        release();
        world.step(kFrame);
    }
    const std::vector<bool>& flags() { return player().CameraMove; }
};

TEST_F(CameraLimitsTest, EachZoneClearsItsFlagWhileThePlayerIsInside) {
    struct Case {
        const char* name;
        int cleared;  // 0: none
    };
    // The entries in use are 1 to 4, and entry 0 is not looked at. "Middle" is a zone whose name
    // matches no direction, so it must leave all four flags set.
    const Case cases[] = {{"Left", 4}, {"Right", 3}, {"Up", 2}, {"Down", 1}, {"Middle", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A scene of its own per case: content files are read once.
        const std::string scene = std::string("Street") + c.name;
        writeScene(scene,
                   mapScene(with([&](MapSceneData& d) { d.extraObjects = zone(c.name, 0, 4); })));
        ASSERT_TRUE(world.loadSceneNow(scene));
        step(0.1);
        for (int f = 1; f <= 4; ++f) {
            EXPECT_EQ(flags()[f], f != c.cleared) << "flag " << f;
        }
        playerObject().setPosition({20, 0, 0});
        step(0.1);
        for (int f = 1; f <= 4; ++f) {
            EXPECT_TRUE(flags()[f]) << "flag " << f << " after leaving";
        }
    }
}

TEST_F(CameraLimitsTest, InALeftZoneWalkingRightLeavesTheCameraBehind) {
    MapSceneData data;
    // The left bound of -0.5 lies close to the camera's start so that the walk back reaches it.
    // The zone spans x from -15 to 15 and holds the player for the whole test.
    data.mapWorld = "[-0.5, 100, 100, -100]";
    data.extraObjects = zone("Left", 0, 30);
    writeScene("Street2", mapScene(data));
    enter("Street2");
    walk(60, 0, 0.5);
    EXPECT_GT(playerObject().position().x, 3);
    EXPECT_EQ(camera().position().x, 0);
    walk(-60, 0, 0.5);
    EXPECT_LT(camera().position().x, -0.5) << "follows leftward until past its left bound";
    // The camera may pass its bound before it stops, so the limit leaves room for two frames at 7
    // units a second plus a little for rounding.
    EXPECT_GT(camera().position().x, -0.5 - 7 * 2 * kFrame - 1e-4);
}

TEST_F(CameraLimitsTest, OverlappingZonesLastWriteWins) {
    writeScene("Street2", mapScene(with([&](MapSceneData& d) {
                   // The zones span x from -2 to 2 and from 1 to 5. At x = 4 the player, one unit
                   // wide, covers 3.5 to 4.5 and touches the second zone alone. Stepping 0.02 s at
                   // a time makes the moment between the two writes visible.
                   d.extraObjects = zone("Left", 0, 4) + zone("Left", 3, 4);
               })));
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    step(0.1);
    ASSERT_FALSE(flags()[4]);
    // Leave the first zone while still inside the second.
    playerObject().setPosition({4, 0, 0});
    world.step(0.02f);
    EXPECT_TRUE(flags()[4]) << "the exit of one zone sets the flag";
    world.step(0.02f);
    EXPECT_FALSE(flags()[4]) << "the next stay inside the other clears it again";
}

TEST_F(CameraLimitsTest, OnlyThePlayerCounts) {
    // The player stands in the "Up" zone; a dog walks out of it and into a "Left" zone.
    writeScene("Street2", mapScene(with([&](MapSceneData& d) {
                   d.extraObjects = zone("Up", 0, 4) + zone("Left", 20, 4) + R"(,
        {"name": "Dog", "position": [1, 0, 0], "components": [
          {"type": "BoxCollider", "size": [1, 1]}]})";
               })));
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    step(0.1);
    ASSERT_FALSE(flags()[2]);
    // One jump takes the dog out of "Up" and into "Left", so a single move tries both the leaving
    // and the staying of an object that is not the player.
    world.find("Dog")->setPosition({20, 0, 0});
    step(0.1);
    EXPECT_FALSE(flags()[2]) << "the dog leaving the zone sets nothing";
    EXPECT_TRUE(flags()[4]) << "the dog inside a zone clears nothing";
}

TEST_F(CameraLimitsTest, FadeBGSetsExactAlphasOnEnterAndExit) {
    writeScene("Street2", mapScene(with([&](MapSceneData& d) {
                   d.extraObjects = R"(,
        {"name": "Tree", "position": [20, 0, 0], "components": [
          {"type": "BoxCollider", "isTrigger": true, "size": [4, 4]},
          {"type": "SpriteRenderer", "color": [1, 1, 1, 0.7]}, {"type": "FadeBG"}]},
        {"name": "Dog", "position": [40, 0, 0], "components": [
          {"type": "BoxCollider", "size": [1, 1]}]})";
               })));
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    auto& sprite = *world.find("Tree")->getComponent<platform::SpriteRenderer>();
    // The authored alpha of 0.7 differs from both values that `FadeBG` writes, 0.4 and 1, so a
    // reaction to the dog would show. Leaving sets 1 and does not bring the authored 0.7 back.
    world.find("Dog")->setPosition({20, 0, 0});
    step(0.1);
    EXPECT_FLOAT_EQ(sprite.color.a, 0.7f) << "another object changes nothing";
    playerObject().setPosition({20, 0, 0});
    step(0.05);
    EXPECT_FLOAT_EQ(sprite.color.a, 0.4f);
    playerObject().setPosition({0, 0, 0});
    step(0.05);
    EXPECT_FLOAT_EQ(sprite.color.a, 1);
}

}  // namespace
}  // namespace zhuxi::test
