/*
 * Renders small worlds with the software device and judges the pixels, mostly against reference
 * pictures. A test first calls useDevice, which also hands the device to the fixture's texture
 * cache and sets the world's screen size, then puts pictures, builds objects and calls draw. The
 * last test needs no device, as it only checks the camera's arithmetic.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/render/camera_effects.h"
#include "platform/render/font.h"
#include "platform/render/render_device.h"
#include "platform/render/render_fixture.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/graphic.h"
#include "platform/ui/screen.h"

namespace platform::render_test {
namespace {

class RenderImageTest : public RenderFixture {
protected:
    // Must run before draw, which dereferences the device. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void useDevice(int w, int h) {
        auto made = createSoftwareDevice(w, h);
        ASSERT_TRUE(made) << made.error();
        device = std::move(*made);
        textures.setDevice(device.get());
        world.setScreenSize({float(w), float(h)});
    }

    // Renders the whole world once and reads the full output back. The fonts may be left out when
    // the world has no text.
    Bitmap draw(FontFamily* fonts = nullptr) {
        Screen screen(device.get(), textures, fonts);
        EXPECT_TRUE(screen.render(world)) << device->lastError();
        Bitmap out;
        EXPECT_TRUE(device->readPixels(device->outputSize(), out)) << device->lastError();
        return out;
    }

    SceneObject& sprite(std::string name, std::string path, Vec3 position) {
        SceneObject& o = world.createObject(std::move(name));
        o.setPosition(position);
        o.addComponent<SpriteRenderer>().sprite = {std::move(path)};
        return o;
    }

    std::unique_ptr<RenderDevice> device;
};

// With a camera size of 0.9 the view is 1.8 units high on 180 pixels, so 100 pixels to a unit.
// Front is centred 20 pixels right of and 10 below the middle, at (180, 100) from the top left,
// and Back at (80, 45), so the two overlap.
TEST_F(RenderImageTest, RotatedTintedSpriteOverAFlippedOneBehindIt) {
    useDevice(320, 180);
    textures.put("Test/arrow", arrowPicture());
    makeCamera(0.9f).getComponent<Camera>()->backgroundColor = {0.2f, 0.2f, 0.25f, 1};

    SceneObject& front = sprite("Front", "Test/arrow", {0.2f, -0.1f, 0});
    front.setLocalEulerAngles({0, 0, 30});
    front.setLocalScale({1.5f, 1.5f, 1});
    front.getComponent<SpriteRenderer>()->color = {1, 0.9f, 0.4f, 0.8f};

    // Drawn first despite being created last: a lower sorting order.
    SceneObject& back = sprite("Back", "Test/arrow", {-0.8f, 0.45f, 0});
    back.getComponent<SpriteRenderer>()->flipX = true;
    back.getComponent<SpriteRenderer>()->sortingOrder = -1;

    expectLooksLike(draw(), "rotated_tinted_sprite");
}

TEST_F(RenderImageTest, TraditionalChineseLineWithAColouredRun) {
    useDevice(480, 270);
    auto opened = openGameFont(ZHUXI_FONTS_DIR);
    ASSERT_TRUE(opened) << opened.error();
    std::unique_ptr<FontFamily> fonts = std::move(*opened);
    makeCamera(5).getComponent<Camera>()->backgroundColor = {0.12f, 0.14f, 0.2f, 1};
    SceneObject& canvas = makeCanvas();
    // The anchors stretch the line across the canvas, so the -120 makes it 120 units narrower than
    // the canvas, while 300 is its height as it stands.
    SceneObject& line = makeUi("Line", canvas, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {}, {-120, 300});
    auto& text = line.addComponent<UiText>();
    text.text = "竹溪村的<color=#ff5a3c>夏天</color>，<b>來了</b>！";
    text.fontSize = 120;
    text.alignment = TextAnchor::MiddleCenter;
    text.color = {1, 1, 0.95f, 1};

    expectLooksLike(draw(fonts.get()), "chinese_text_line");
}

// A checkerboard of 20-pixel squares filling a 320x180 picture.
Bitmap checkerboard() {
    Bitmap b(320, 180);
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            // Pixel (25, 5) lies in column 1, row 0: the sum is odd, so it is black. The top left
            // square is white.
            const bool white = ((x / 20) + (y / 20)) % 2 == 0;
            b.at(x, y) = white ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 255};
        }
    }
    return b;
}

// The largest step between neighbouring pixels: a block edge shows as a big step.
int largestStep(const Bitmap& b) {
    int step = 0;
    for (int y = 0; y + 1 < b.height; ++y) {
        for (int x = 0; x + 1 < b.width; ++x) {
            // Green alone is enough because the board is black and white. The loops end one short
            // of the edges so that both neighbours exist, and the channel differences are taken as
            // int, so they can go negative before abs.
            const Rgba8 p = b.at(x, y), r = b.at(x + 1, y), d = b.at(x, y + 1);
            step = std::max({step, std::abs(p.g - r.g), std::abs(p.g - d.g)});
        }
    }
    return step;
}

// The board is exactly the size of the screen and the camera shows 100 pixels to a unit, so an
// unblurred picture must match it pixel for pixel, with a tolerance of 0.
TEST_F(RenderImageTest, BlurSizeZeroKeepsThePictureAndSixteenSmoothsItWithoutBlocks) {
    useDevice(320, 180);
    textures.put("Test/checker", checkerboard());
    SceneObject& camera = makeCamera(0.9f);
    auto& blur = camera.addComponent<BlurEffect>();
    sprite("Board", "Test/checker", {0, 0, 0});

    blur.size = 0;
    const Bitmap sharp = draw();
    EXPECT_EQ(compareBitmaps(sharp, checkerboard(), 0).largestChannelDifference, 0);
    expectLooksLike(sharp, "blur_0");

    blur.size = 16;
    const Bitmap blurred = draw();
    // The sharp board steps by 255 at each square's edge; after a blur of 16 no two compared
    // neighbours may be even 24 apart.
    EXPECT_LT(largestStep(blurred), 24);
    expectLooksLike(blurred, "blur_16");

    // Strength follows the size: a middling size lies between the two.
    blur.size = 3;
    // Bounds on both sides: a blur that ignored the size would equal the strong one, and one that
    // did nothing would still step by 255.
    const int middle = largestStep(draw());
    EXPECT_GT(middle, largestStep(blurred));
    EXPECT_LT(middle, 255);
}

// Taps are read through screenToWorld and scripted players aim through worldToScreen: the two
// must be inverses, with the camera's position at the centre and the view 2 × size high.
TEST_F(RenderImageTest, CameraMapsWorldAndScreenBothWays) {
    // Size 5 shows 10 units on 1080 pixels, so 108 pixels to a unit, with y growing upwards on the
    // screen. The point (4, 1.5) is 1 right of and 0.5 below the camera: 960 + 108 = 1068 and 540
    // - 54 = 486.
    const Camera& camera = *makeCamera(5, {3, 2, -10}).getComponent<Camera>();
    const Vec2 screen{1920, 1080};
    const struct {
        Vec2 world, pixel;
    } cases[] = {
        {{3, 2}, {960, 540}},
        {{3, 7}, {960, 1080}},
        {{3 - 5 * 16.0f / 9, -3}, {0, 0}},
        {{4, 1.5f}, {1068, 486}},
    };
    for (const auto& c : cases) {
        const Vec2 pixel = camera.worldToScreen(c.world, screen);
        EXPECT_NEAR(pixel.x, c.pixel.x, 1e-3f);
        EXPECT_NEAR(pixel.y, c.pixel.y, 1e-3f);
        const Vec2 back = camera.screenToWorld(c.pixel, screen);
        EXPECT_NEAR(back.x, c.world.x, 1e-4f);
        EXPECT_NEAR(back.y, c.world.y, 1e-4f);
    }
}

}  // namespace
}  // namespace platform::render_test
