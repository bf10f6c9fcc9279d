/*
 * Sets up a scene of sprites and canvas controls that a test can draw, tap and then check. The
 * constructor registers the component type, fills the texture cache and opens the fonts, so a test
 * only has to call buildScene() to create the objects. The button reaches its click counter by
 * component and operation name, while the slider keeps its own value. buildScene() leaves pointers
 * to the counter and the slider in the fixture, and both are null until it has run.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render/font.h"
#include "platform/render/render_fixture.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"

namespace platform::render_test {

// Receives the button's click. A button call names an object, a component type and an operation,
// so this has to sit on a scene object and be registered under the same strings that the call
// uses.
class Counter : public Component {
public:
    int clicks = 0;
    void Click() { ++clicks; }
};

inline Bitmap solid(int w, int h, Rgba8 c) {
    return Bitmap(w, h, c);
}

/// The scene the engine must draw: a camera over sprites at several depths, and a canvas with
/// an outlined title, a wrapped dialogue line with a coloured run, a button and a slider.
class SceneTest : public RenderFixture {
protected:
    SceneTest() {
        registry.add<Counter>("Counter").operation("Click", &Counter::Click);
        textures.put("Test/arrow", arrowPicture());
        textures.put("Test/ground", solid(400, 80, {70, 140, 60, 255}));
        textures.put("Test/panel", solid(8, 8, {255, 255, 255, 255}));
        auto opened = openGameFont(ZHUXI_FONTS_DIR);
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor. On failure `fonts` stays null.
        EXPECT_TRUE(opened) << opened.error();
        if (opened) {
            fonts = std::move(*opened);
        }
    }

    void buildScene() {
        SceneObject& cam = makeCamera(5);
        cam.getComponent<Camera>()->backgroundColor = {0.55f, 0.75f, 0.9f, 1};
        counter = &cam.addComponent<Counter>();

        SceneObject& ground = world.createObject("Ground");
        ground.setPosition({0, -3.5f, 5});
        ground.setLocalScale({5, 2, 1});
        ground.addComponent<SpriteRenderer>().sprite = {"Test/ground"};
        ground.getComponent<SpriteRenderer>()->sortingOrder = -5;
        // The depth rule: z follows y, so the lower arrow is nearer and covers the upper one.
        for (int i = 0; i < 3; ++i) {
            SceneObject& a = world.createObject("Arrow" + std::to_string(i));
            // y runs -2.5, -1.9, -1.3 and is passed as z too, while x advances by only 1, so the
            // enlarged arrows can overlap and their order shows.
            const float y = -2.5f + 0.6f * float(i);
            a.setPosition({-4.0f + 1.0f * float(i), y, y});
            a.setLocalScale({2, 2, 1});
            a.setLocalEulerAngles({0, 0, -15.0f * float(i)});
            a.addComponent<SpriteRenderer>().sprite = {"Test/arrow"};
        }

        SceneObject& canvas = makeCanvas();
        SceneObject& title =
            makeUi("Title", canvas, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -60}, {1400, 200});
        auto& t = title.addComponent<UiText>();
        t.text = "竹溪村的夏天";
        t.fontSize = 130;
        t.alignment = TextAnchor::UpperCenter;
        t.color = {1, 0.95f, 0.7f, 1};
        auto& outline = title.addComponent<Outline>();
        outline.effectColor = {0.2f, 0.1f, 0, 1};
        outline.effectDistance = {4, -4};

        // Stretched between the canvas's left and right edges, so the -200 is taken off the
        // parent's width: 1920 - 200 = 1720 units wide, 300 tall, 40 above the bottom.
        SceneObject& box = makeUi("Talk", canvas, {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-200, 300});
        auto& boxImage = box.addComponent<UiImage>();
        boxImage.sprite = {"Test/panel"};
        boxImage.color = {0, 0, 0, 0.6f};
        SceneObject& line = makeUi("Text", box, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-80, -60});
        auto& lt = line.addComponent<UiText>();
        lt.text =
            "今天是暑假的第一天，<color=#ffd040>阿公</color>說要帶我去竹林裡找「會唱歌的竹子」。"
            "我們走過小溪，聽見風吹過竹葉的聲音！";
        lt.fontSize = 56;
        lt.color = {1, 1, 1, 1};

        // The pivot is the middle of the right edge, so on a 1920x1080 canvas the button spans x
        // 1480-1840 and y 640-760. Tests work out tap points from these numbers, so change both
        // together.
        SceneObject& button =
            makeUi("Button", canvas, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-80, 160}, {360, 120});
        button.addComponent<UiImage>().color = {0.95f, 0.6f, 0.2f, 1};
        auto& b = button.addComponent<Button>();
        // The strings must match the name and operation registered in the constructor, and `cam`
        // must carry the Counter.
        b.onClick.calls.push_back({&cam, "Counter", "Click", {}});
        SceneObject& label = makeUi("Label", button, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        auto& lb = label.addComponent<UiText>();
        lb.text = "開始";
        lb.fontSize = 64;
        lb.alignment = TextAnchor::MiddleCenter;

        SceneObject& slider =
            makeUi("Slider", canvas, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-80, -20}, {500, 40});
        slider.addComponent<UiImage>().color = {0.3f, 0.3f, 0.35f, 1};
        SceneObject& fillArea = makeUi("Fill Area", slider, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        SceneObject& fill = makeUi("Fill", fillArea, {0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {});
        fill.addComponent<UiImage>().color = {0.3f, 0.8f, 0.4f, 1};
        SceneObject& area =
            makeUi("Handle Slide Area", slider, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        SceneObject& handle =
            makeUi("Handle", area, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {}, {50, 80});
        handle.addComponent<UiImage>().color = {1, 1, 1, 1};
        volume = &slider.addComponent<Slider>();
        volume->fillRect = &fill;
        volume->handleRect = &handle;
        // Starts well away from the 0.8 that a test taps, so a tap that did nothing would be
        // noticed.
        volume->setValue(0.3f);
    }

    std::unique_ptr<FontFamily> fonts;
    Counter* counter = nullptr;
    Slider* volume = nullptr;
};

}  // namespace platform::render_test
