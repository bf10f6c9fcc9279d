/*
 * Drives the flower-picking scene with simulated taps and checks what a pick changes: the stored
 * count, the mark, the sound, the flight and the active scene. The fixture writes the picture and
 * both scenes as data up front, so a test sets its store values, calls enterMeadow, and only then
 * looks up objects. Taps travel through pointer input and the TapHandler wiring in the scene,
 * while the panel and odd-name tests call the GetFlower component directly. Time is advanced by
 * explicit frame steps, which lets a test look just before and just after a limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frontend/frontend_fixture.h"
#include "minigames/get_flower.h"
#include "platform/render/bitmap.h"
#include "platform/ui/graphic.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

/// The meadow: marks at y -300 (screen y 240) away from the middle, flowers authored elsewhere, 200
/// px square, their pictures transparent in the four corners.
class GetFlowerTest : public FrontendTest {
protected:
    GetFlowerTest() {
        store.setInt(keys::kFirst, 1);
        writeClip("Music/Se/FindSnow", 30);
        // The 20 px picture is stretched over 200 units, so one pixel covers 10 units and each
        // cleared corner is 50 units square. A tap 90 left of the centre lies 10 units inside the
        // edge, which is transparent near the top and opaque at mid-height.
        platform::Bitmap picture(20, 20, {255, 255, 255, 255});
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                if ((x < 5 || x >= 15) && (y < 5 || y >= 15)) {
                    picture.at(x, y).a = 0;
                }
            }
        }
        textures.put("Test/flower", picture);
        std::string marks, flowers;
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i);
            marks += R"({"name": "Mark)" + n +
                     R"(", "active": false, "rect": {"anchoredPosition": [)" +
                     std::to_string(kMarkX[i]) + R"(, -300]}, "components": [{"type": "Image"}]},)";
            // The authored y of 400 differs from the marks' -300, so the placement test can pass
            // only if the scene code moves the flowers. Each flower passes itself as the argument,
            // and its bare digit is what pairs it with "Mark" plus the same digit.
            flowers += R"(, {"name": ")" + n +
                       R"(", "rect": {"anchoredPosition": [0, 400], "size": [200, 200]},
  "components": [{"type": "Image", "sprite": "Test/flower"},
   {"type": "Outline", "effectColor": [1, 1, 1, 0.5]},
   {"type": "TapHandler", "onTap": [{"target": {"ref": "Main Camera"}, "component": "GetFlower",
     "operation": "TakeFlower", "argument": {"ref": "Canvas/Meadow/Flower/)" +
                       n + R"("}}]}]})";
        }
        // Every mark ends with a comma and every flower starts with one. Dropping the last comma
        // here lets the two strings join into one valid JSON list.
        marks.pop_back();
        writeScene("GetFlower", R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"},
    {"type": "BlurEffect"}, {"type": "Music"},
    {"type": "GetFlower", "Flower": {"ref": "Canvas/Meadow/Flower"}, )" +
                                    panelFields() + R"(}]},
  {"name": "Canvas", "rect": {"size": [1920, 1080]}, "components": [{"type": "Canvas"}],
   "children": [
    {"name": "Meadow", "rect": {"size": [1920, 1080]}, "children": [
      {"name": "Back", "rect": {}},
      {"name": "Flower", "rect": {}, "children": [)" +
                                    marks + flowers + "]}]}," + panelObjects() + "]}]}");
        // One object is enough for the target scene, because the tests check only the name of the
        // active scene.
        writeScene("MakeFlower", R"({"objects": [{"name": "Nothing"}]})");
    }

    void enterMeadow() {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(world.loadSceneNow("GetFlower"));
        world.step(kFrame);
    }
    /// Press in one frame, release in the next.
    void tap(platform::Vec2 at) {
        press(at.x, at.y);
        world.step(kFrame);
        release();
        world.step(kFrame);
    }
    /// The centre of flower i on its mark, in screen pixels.
    static platform::Vec2 flowerAt(int i) { return {960.0f + kMarkX[i], 540 - 300}; }
    platform::SceneObject& mark(int i) {
        return object("Canvas/Meadow/Flower/Mark" + std::to_string(i));
    }
    // A picked flower is moved from Flower up to Meadow, so both parents are tried. The result is
    // null when neither has a child of that name, for example after a rename, so callers that
    // dereference it rely on the flower still having its digit.
    platform::SceneObject* flower(int i) {
        for (const char* parent : {"Canvas/Meadow/Flower/", "Canvas/Meadow/"}) {
            if (platform::SceneObject* f = world.find(parent + std::to_string(i))) {
                return f;
            }
        }
        return nullptr;
    }
    int findSnowSounds() {
        int n = 0;
        for (const platform::VoiceInfo& v : audio->voices()) {
            n += v.clipPath == "Music/Se/FindSnow" && v.oneShot;
        }
        return n;
    }

    // Clear of the middle, where picked flowers fly through and stay tappable.
    static constexpr int kMarkX[3] = {-600, 400, 700};
};

TEST_F(GetFlowerTest, FlowersStandOnTheirMarksAndIgnoreTransparentParts) {
    enterMeadow();
    for (int i = 0; i < 3; ++i) {
        platform::SceneObject& f = *flower(i);
        EXPECT_EQ(f.rect()->anchoredPosition.x, kMarkX[i]);
        EXPECT_EQ(f.rect()->anchoredPosition.y, -300);
        EXPECT_EQ(f.getComponent<platform::UiImage>()->alphaHitTestMinimumThreshold, 0.5f);
        EXPECT_FALSE(mark(i).activeSelf());
    }
    const platform::Vec2 c = flowerAt(0);
    tap({c.x - 90, c.y + 90});  // the transparent top-left corner
    EXPECT_EQ(store.getInt(keys::kFlower), 0);
    EXPECT_FALSE(mark(0).activeSelf());
    tap({c.x - 90, c.y});  // opaque edge
    EXPECT_EQ(store.getInt(keys::kFlower), 1);
    EXPECT_TRUE(mark(0).activeSelf());
}

TEST_F(GetFlowerTest, APickFliesOutWhileTapsWaitAndTheThirdChangesTheScene) {
    // Starting at 6 lets the three picks of this visit show up as 7, 8 and 9 in the store.
    store.setInt(keys::kFlower, 6);
    enterMeadow();
    platform::SceneObject& first = *flower(0);
    const platform::Vec3 before = first.position();
    tap(flowerAt(0));
    EXPECT_EQ(store.getInt(keys::kFlower), 7);
    EXPECT_EQ(findSnowSounds(), 1);
    bool heard = false;
    for (const platform::VoiceInfo& v : audio->voices()) {
        if (v.clipPath == "Music/Se/FindSnow") {
            heard = true;
            EXPECT_FLOAT_EQ(v.pitch, 0.8f);
            EXPECT_NEAR(v.volume, 0.4f, 1e-6f);
        }
    }
    EXPECT_TRUE(heard);
    platform::SceneObject& meadow = object("Canvas/Meadow");
    ASSERT_EQ(first.parent(), &meadow);
    EXPECT_EQ(meadow.child(meadow.childCount() - 1), &first) << "drawn above the meadow";

    // A tap on another flower during the flight does nothing, and the flower stays pickable.
    tap(flowerAt(1));
    EXPECT_EQ(store.getInt(keys::kFlower), 7);
    EXPECT_FALSE(mark(1).activeSelf());
    EXPECT_EQ(flower(1)->parent(), &object("Canvas/Meadow/Flower"));

    // The ignored tap has already used two frames since the pick, so they are taken off the full
    // second.
    step(1.0 - 2 * kFrame);  // 1 s after the pick: at the middle, doubled, outlined in black
    EXPECT_NEAR(first.localPosition().x, 0, 1);
    EXPECT_NEAR(first.localPosition().y, 0, 1);
    EXPECT_NEAR(first.localScale().x, 2, 0.01f);
    const platform::Color outline = first.getComponent<platform::Outline>()->effectColor;
    EXPECT_NEAR(outline.r, 0, 0.01f);
    EXPECT_NEAR(outline.a, 1, 0.01f);
    EXPECT_NE(before.y, first.position().y);

    // This brings the time since the first pick just past 1.8 s, when the next tap counts again.
    step(0.8 + kFrame);
    tap(flowerAt(1));
    EXPECT_EQ(store.getInt(keys::kFlower), 8);
    EXPECT_TRUE(mark(1).activeSelf());
    step(1.8);
    tap(flowerAt(2));
    EXPECT_EQ(store.getInt(keys::kFlower), 9);
    platform::SceneObject& last = *flower(2);
    // Stops one frame short of 1.8 s after the third pick; the two frames that follow cross the
    // limit. The flower is still more than 10 units from y -950 here, so the scene change does not
    // wait for the flight to finish.
    step(1.8 - kFrame);
    ASSERT_EQ(world.activeSceneName(), "GetFlower");
    EXPECT_GT(std::abs(last.localPosition().y + 950), 10) << "its timeline has 0.2 s to go";
    step(2 * kFrame);
    EXPECT_EQ(world.activeSceneName(), "MakeFlower");
}

TEST_F(GetFlowerTest, TheTestKeyResetsTheCountButNotTheVisit) {
    store.setInt(keys::kFlower, 3);
    enterMeadow();
    tap(flowerAt(0));
    step(1.8);
    tap(flowerAt(1));
    step(1.8);
    // Two picks on top of 3 give 5. After the reset the third pick stores 1, yet the scene still
    // changes, so the picks of the visit are counted apart from the stored value.
    ASSERT_EQ(store.getInt(keys::kFlower), 5);
    key(platform::Key::P);
    EXPECT_TRUE(logged("測試用重置Flower"));
    EXPECT_EQ(store.getInt(keys::kFlower), 0);
    tap(flowerAt(2));
    EXPECT_EQ(store.getInt(keys::kFlower), 1);
    step(1.8);
    EXPECT_EQ(world.activeSceneName(), "MakeFlower");
}

TEST_F(GetFlowerTest, PanelsOpenWithoutCondition) {
    enterMeadow();
    platform::SceneObject& cam = camera();
    cam.getComponent<GetFlower>()->UseSet(true);
    EXPECT_TRUE(setPanel().activeSelf());
    // The panel is active at once, but the blur is checked only after 0.6 s, when it has reached
    // 16.
    step(0.6);
    EXPECT_FLOAT_EQ(blur(), 16);
    cam.getComponent<GetFlower>()->UseSet(false);
    cam.getComponent<GetFlower>()->UseAchievement(true);
    EXPECT_TRUE(achievementPanel().activeSelf());
}

TEST_F(GetFlowerTest, AFlowerNamedAfterNoMarkIsStillCountedAndLogged) {
    enterMeadow();
    // With the name "x" the flower has no matching mark. TakeFlower is called directly with the
    // flower, the same argument its TapHandler would pass, and must still raise the count from 0
    // to 1.
    flower(2)->setName("x");
    camera().getComponent<GetFlower>()->TakeFlower(world.find("Canvas/Meadow/Flower/x"));
    EXPECT_EQ(store.getInt(keys::kFlower), 1);
    EXPECT_TRUE(logged("does not name a mark"));
}

}  // namespace
}  // namespace zhuxi::test
