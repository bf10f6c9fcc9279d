/*
 * Checks how an EdgeFade component dims the items of a masked window, by loading a scene built
 * from a table of item heights and comparing image and text alpha with the table. A last step
 * moves one hidden item back inside to see its colour return.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/game_fixture.h"
#include "platform/ui/graphic.h"

namespace zhuxi::test {
namespace {

class EdgeFadeTest : public GameTest {
protected:
    EdgeFadeTest() { registerGame(); }
};

// A 400-unit window, its roll holding items by their top edge's height above the window's
// bottom (each 100 tall, with a text of its own); the band is 100.
TEST_F(EdgeFadeTest, ItemsFadeOverTheBandInsideEachEdgeAndKeepTheirColourInside) {
    struct Case {
        const char* name;
        int top;
        // The gap between the item and the nearer window edge divided by the band, held to 0..1.
        float shown;  // of the item's own alpha
    };
    // NearTop spans 250 to 350, 50 short of the top at 400, so 50 / 100 gives 0.5; NearBottom
    // spans 50 to 150 and gets the same from the bottom.
    const Case cases[] = {
        {"Inside", 250, 1},        {"NearTop", 350, 0.5f}, {"AtTop", 400, 0}, {"PastTop", 450, 0},
        {"NearBottom", 150, 0.5f}, {"AtBottom", 100, 0},   {"Below", 50, 0},
    };
    std::string items;
    for (const Case& c : cases) {
        items += std::string(items.empty() ? "" : ",") + R"({"name": ")" + c.name +
                 R"(", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 1],
                   "anchoredPosition": [0, )" +
                 std::to_string(c.top) + R"(], "size": [200, 100]},
                 "components": [{"type": "Image", "color": [1, 1, 1, 0.8]}],
                 "children": [{"name": "Text", "rect": {}, "components": [
                   {"type": "Text", "text": "名", "color": [0, 0, 0, 1]}]}]})";
    }
    writeScene("Roll", R"({"objects": [{"name": "Canvas", "rect": {"size": [1920, 1080]},
        "components": [{"type": "Canvas"}], "children": [
        {"name": "Window", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [100, 100], "size": [200, 400]},
         "components": [{"type": "RectMask"}], "children": [
          {"name": "Roll", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
           "components": [{"type": "EdgeFade", "band": 100}], "children": [)" +
                           items + "]}]}]}]}");
    ASSERT_TRUE(world.loadSceneNow("Roll"));
    step(2 * kFrame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SceneObject* item = world.find(std::string("Canvas/Window/Roll/") + c.name);
        ASSERT_TRUE(item);
        // The factor multiplies the authored alpha: NearTop's image shows 0.8 * 0.5 = 0.4, its
        // text 0.5.
        EXPECT_NEAR(item->getComponent<platform::UiImage>()->color.a, 0.8f * c.shown, 1e-3);
        EXPECT_NEAR(item->child(0)->getComponent<platform::UiText>()->color.a, c.shown, 1e-3);
    }
    // Moved back inside, an item shows its own colour again.
    world.find("Canvas/Window/Roll/AtTop")->rect()->anchoredPosition = {0, 250};
    step(kFrame);
    // The alpha had been 0 here, and no factor turns 0 back into 0.8, so this passes only if the
    // authored colour is remembered.
    EXPECT_NEAR(world.find("Canvas/Window/Roll/AtTop")->getComponent<platform::UiImage>()->color.a,
                0.8f, 1e-3);
}

}  // namespace
}  // namespace zhuxi::test
