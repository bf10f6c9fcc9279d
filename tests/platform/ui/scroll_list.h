#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/render_fixture.h"
#include "platform/render/window.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/scroll_view.h"

namespace platform::render_test {

/// Notes which row's button was clicked.
class RowClicks : public Component {
public:
    std::vector<int> clicked;
    void Choose(std::int32_t row) { clicked.push_back(row); }
};

/// A vertical list on a 1920x1080 canvas: a 600x400 scroll view centred on the canvas (canvas
/// x 660-1260, y 340-740) with a masked viewport, a content box pinned to its top and rows of
/// 100 units, each a button calling `Choose(row)`. Under it, drawn first, a full-canvas button
/// "Behind" calling `Choose(-1)`.
class ScrollListTest : public RenderFixture {
protected:
    static constexpr Rgba8 kBehind{20, 20, 120, 255};
    static constexpr Rgba8 kList{200, 200, 200, 255};
    static Rgba8 rowColor(int row) {
        return row % 2 ? Rgba8{40, 180, 60, 255} : Rgba8{220, 60, 40, 255};
    }

    ScrollListTest() {
        registry.add<RowClicks>("RowClicks").operation("Choose", &RowClicks::Choose);
        clicks = &world.createObject("Clicks").addComponent<RowClicks>();
    }

    static Color toColor(Rgba8 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1}; }

    void addButton(SceneObject& o, int row) {
        o.addComponent<Button>().onClick.calls.push_back(
            {&clicks->object(), "RowClicks", "Choose", std::int32_t(row)});
    }

    /// `rows` rows in a content box `contentHeight` tall.
    void buildList(int rows, float contentHeight) {
        SceneObject& canvas = makeCanvas();
        SceneObject& behind = makeUi("Behind", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        behind.addComponent<UiImage>().color = toColor(kBehind);
        addButton(behind, -1);
        SceneObject& list =
            makeUi("List", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {600, 400});
        list.addComponent<UiImage>().color = toColor(kList);
        SceneObject& viewport = makeUi("Viewport", list, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        viewport.addComponent<RectMask>();
        content = &makeUi("Content", viewport, {0, 1}, {1, 1}, {0.5f, 1}, {}, {0, contentHeight});
        for (int i = 0; i < rows; ++i) {
            SceneObject& row = makeUi("Row" + std::to_string(i), *content, {0, 1}, {1, 1},
                                      {0.5f, 1}, {0, -100.0f * i}, {-20, 90});
            row.addComponent<UiImage>().color = toColor(rowColor(i));
            addButton(row, i);
        }
        scroll = &list.addComponent<ScrollRect>();
        scroll->content = content;
        scroll->viewport = &viewport;
        scroll->horizontal = false;
    }

    /// Screen pixels of a canvas point, for the current screen size.
    Vec2 px(Vec2 canvasPoint) const {
        const float s = world.screenSize().y / 1080;
        return {canvasPoint.x * s + (world.screenSize().x - 1920 * s) / 2, canvasPoint.y * s};
    }
    /// The centre of row `i` while the content sits at `offset`.
    Vec2 rowCentre(int i, float offset = 0) const { return {960, 690 - 100.0f * i + offset}; }

    float offset() const { return content->rect()->anchoredPosition.y; }

    void frame() { world.step(1.0f / 60); }
    void press(Vec2 canvasPoint) {
        input.press(px(canvasPoint));
        frame();
    }
    void moveTo(Vec2 canvasPoint) {
        input.move(px(canvasPoint));
        frame();
    }
    void release(Vec2 canvasPoint) {
        input.release(px(canvasPoint));
        frame();
    }

    /// The picture's pixel at a canvas point (rows top to bottom).
    static Rgba8 pixelAt(const Bitmap& b, Vec2 canvasPoint) {
        const float s = float(b.height) / 1080;
        return b.at(int(canvasPoint.x * s), int(float(b.height) - canvasPoint.y * s));
    }

    /// Reads the frame last drawn on `device`, the list scrolled by 150 units, and checks that
    /// rows show only inside the viewport, with what lies behind around it.
    void expectRowsClippedToTheViewport(RenderDevice& device, Bitmap& shot) {
        ASSERT_TRUE(device.setTarget(nullptr) && device.setViewport({}) &&
                    device.readPixels(letterbox(device.outputSize()), shot))
            << device.lastError();
        struct Probe {
            const char* where;
            Vec2 at;
            Rgba8 want;
        };
        // Content moved up by 150: row 1 shows at the top (690 - 100 + 150 = 740, its lower
        // half inside), row 5 at the bottom edge, row 0 has left above.
        const Probe probes[] = {
            {"row 2 inside", {960, 690 - 200 + 150}, rowColor(2)},
            {"row 5 inside the bottom edge", {960, 345}, rowColor(5)},
            {"row 5 below the viewport", {960, 320}, kBehind},
            {"row 6 below the viewport", {960, 690 - 600 + 150}, kBehind},
            {"row 0 above the viewport", {960, 690 + 150}, kBehind},
            {"row 1 above the viewport", {960, 745}, kBehind},
            {"the list's margin", {665, 600}, kList},
        };
        for (const Probe& p : probes) {
            const Rgba8 got = pixelAt(shot, p.at);
            EXPECT_NEAR(got.r, p.want.r, 8) << p.where;
            EXPECT_NEAR(got.g, p.want.g, 8) << p.where;
            EXPECT_NEAR(got.b, p.want.b, 8) << p.where;
        }
        EXPECT_FALSE(device.clip()) << "every clip pushed was popped";
    }

    RowClicks* clicks = nullptr;
    SceneObject* content = nullptr;
    ScrollRect* scroll = nullptr;
};

}  // namespace platform::render_test
