#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/render/window.h"
#include "platform/ui/demo_scene.h"
#include "platform/ui/display.h"
#include "platform/ui/screen.h"

namespace platform::render_test {
namespace {

TEST_F(SceneTest, HeadlessRunDrawsOnlyForScreenshotsAndTapsStillWork) {
    auto made = createSoftwareDevice(1280, 720);
    ASSERT_TRUE(made) << made.error();
    std::unique_ptr<RenderDevice> device = std::move(*made);
    textures.setDevice(device.get());
    Screen screen(device.get(), textures, fonts.get());
    screen.setDrawEveryFrame(false);
    const std::filesystem::path dir = std::filesystem::path(ZHUXI_TEST_BINARY_DIR) / "screen_test";
    std::filesystem::create_directories(dir);
    screen.scheduleScreenshot(0.25, dir / "late.png");
    screen.scheduleScreenshot(0.1, dir / "early.png");
    world.setRenderer(&screen);
    buildScene();

    // Pixels of the 1280x720 screen: the button's centre and 80% along the slider.
    const float s = 720.0f / 1080;
    const Vec2 buttonAt{1280 - (80 + 180) * s, 360 + 160 * s};
    const Vec2 sliderAt{1280 - (80 + 500) * s + 0.8f * 500 * s, 360 - 20 * s};
    input.press(buttonAt);
    world.step(1.0f / 60);
    input.release(buttonAt);
    world.step(1.0f / 60);
    input.press(sliderAt);
    world.step(1.0f / 60);
    input.release(sliderAt);
    for (int frame = 3; frame < 14; ++frame) {
        world.step(1.0f / 60);
        EXPECT_EQ(screen.written().size(), frame < 5 ? 0u : 1u)
            << "frame " << frame;  // 0.1 s: the 6th
    }
    EXPECT_EQ(counter->clicks, 1);
    EXPECT_NEAR(volume->value, 0.8f, 0.01f);
    for (int frame = 14; frame < 30; ++frame) {
        world.step(1.0f / 60);
    }
    ASSERT_THAT(screen.written(), ::testing::ElementsAre(dir / "early.png", dir / "late.png"));
    EXPECT_THAT(screen.errors(), ::testing::IsEmpty());
    EXPECT_EQ(world.screenSize(), (Vec2{1280, 720}));
    const std::optional<Bitmap> shot = loadPng(dir / "late.png");
    ASSERT_TRUE(shot);
    expectLooksLike(*shot, "demo_scene");
}

/// "Blank" is a camera over black; "Picture" adds a sprite of "big" over the whole view.
class TwoScenes : public SceneSource {
public:
    bool hasScene(std::string_view) const override { return true; }
    Result<std::vector<std::unique_ptr<SceneObject>>> buildScene(World& w,
                                                                 std::string_view name) override {
        std::vector<std::unique_ptr<SceneObject>> roots;
        roots.push_back(std::make_unique<SceneObject>(w, "Main Camera"));
        roots.back()->setPosition({0, 0, -10});
        Camera& camera = roots.back()->addComponent<Camera>();
        camera.orthographicSize = 5;
        camera.backgroundColor = {0, 0, 0, 1};
        if (name == "Picture") {
            roots.push_back(std::make_unique<SceneObject>(w, "Picture"));
            roots.back()->setLocalScale({40, 40, 1});
            roots.back()->addComponent<SpriteRenderer>().sprite = {"big"};
        }
        return roots;
    }
    Result<std::unique_ptr<SceneObject>> buildTemplate(World&, std::string_view) override {
        return Error{"no templates"};
    }
};

TEST_F(SceneTest, ANewScenesPicturesAreFirstDrawnWholeAFrameAfterTheyWentUp) {
    const std::filesystem::path folder =
        std::filesystem::path(ZHUXI_TEST_BINARY_DIR) / "screen_test_held";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(savePng(solid(64, 64, {200, 30, 40, 255}), folder / "big.png"));
    auto made = createSoftwareDevice(64, 64);
    ASSERT_TRUE(made) << made.error();
    std::unique_ptr<RenderDevice> device = std::move(*made);
    TextureCache cache(folder, log, device.get());
    cache.setUploadBand(64 * 8);
    Screen screen(device.get(), cache, nullptr);
    screen.setDrawEveryFrame(true);
    TwoScenes scenes;
    world.setSceneSource(&scenes);
    world.setRenderer(&screen);
    const auto centre = [&] {
        Bitmap out;
        EXPECT_TRUE(device->readPixels({32, 32, 1, 1}, out)) << device->lastError();
        return out.pixels.empty() ? Rgba8{} : out.pixels[0];
    };
    ASSERT_TRUE(world.loadSceneNow("Blank"));
    world.step(1.0f / 60);
    EXPECT_EQ(centre().r, 0);

    world.loadScene("Picture");
    bool readyBefore = false;
    int frame = 0;
    for (; frame < 200 && centre().r == 0; ++frame) {
        readyBefore = cache.ready({"big"});
        ::usleep(10000);  // the loader's thread decodes meanwhile, well within the 30 frames held
        world.step(1.0f / 60);
    }
    ASSERT_LT(frame, 200) << "the picture was never drawn";
    EXPECT_TRUE(readyBefore) << "drawn in the frame its last band went up";
    EXPECT_EQ(centre(), (Rgba8{200, 30, 40, 255}));
}

TEST_F(SceneTest, HeadlessDisplayRecordsWhatItCannotDo) {
    Screen screen(nullptr, textures, nullptr);
    Display display(screen, nullptr);
    EXPECT_TRUE(display.setResolution(852, 480, false));
    EXPECT_TRUE(display.openUrl("https://example.org/"));
    EXPECT_THAT(display.resolutionsSet(),
                ::testing::ElementsAre(Display::Resolution{852, 480, false}));
    EXPECT_THAT(display.urlsOpened(), ::testing::ElementsAre("https://example.org/"));
}

}  // namespace
}  // namespace platform::render_test
