/*
 * Runs whole scenes through a Screen on a software device and checks what gets drawn, when, and
 * how input still reaches the controls. The first test steps a headless world at 60 frames a
 * second and compares scheduled screenshots with the frame count. The next two use HeldPictures,
 * which shows a black scene first, and then step until the centre pixel changes to learn in which
 * frame a new scene's picture appeared. The last one needs no device and checks the requests that
 * a Display records.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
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
    // Scheduled latest first, so the order of written() below shows that files come out by time
    // and not by order of request.
    screen.scheduleScreenshot(0.25, dir / "late.png");
    screen.scheduleScreenshot(0.1, dir / "early.png");
    world.setRenderer(&screen);
    buildScene();

    // Pixels of the 1280x720 screen: the button's centre and 80% along the slider.
    const float s = 720.0f / 1080;
    // With s = 2/3 this is (1106.7, 466.7), which is the canvas point (1660, 700) at the middle of
    // the button.
    const Vec2 buttonAt{1280 - (80 + 180) * s, 360 + 160 * s};
    // The slider's left end is at 1280 - 580 * 2/3 = 893.3 and its width is 333.3 pixels, so 80%
    // along is x = 1160.
    const Vec2 sliderAt{1280 - (80 + 500) * s + 0.8f * 500 * s, 360 - 20 * s};
    // Press and release each get a step of their own, so that the world sees them in separate
    // frames. The slider's release is picked up by the first step of the loop below.
    input.press(buttonAt);
    world.step(1.0f / 60);
    input.release(buttonAt);
    world.step(1.0f / 60);
    input.press(sliderAt);
    world.step(1.0f / 60);
    input.release(sliderAt);
    for (int frame = 3; frame < 14; ++frame) {
        world.step(1.0f / 60);
        // Three steps came before the loop, so `frame` 5 is the sixth step and 6/60 = 0.1 s. The
        // late shot is due at 0.25 s, the fifteenth step, which is `frame` 14 and so falls in the
        // next loop.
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
    // Accepts every name; buildScene() gives the plain black scene for anything other than
    // "Picture".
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

// A window's screen (drawing every frame) over a 64x64 software device, playing TwoScenes with
// the picture "big" written to `folder`, the first scene shown.
struct HeldPictures {
    HeldPictures(World& world, Log& log, const std::string& folderName, const Bitmap& big)
        : folder(std::filesystem::path(ZHUXI_TEST_BINARY_DIR) / folderName) {
        std::filesystem::create_directories(folder);
        // The file has to exist before the scene asks for it. Its name without the extension is
        // the sprite name used by TwoScenes.
        EXPECT_TRUE(savePng(big, folder / "big.png"));
        auto made = createSoftwareDevice(64, 64);
        EXPECT_TRUE(made) << made.error();
        device = std::move(*made);
        cache = std::make_unique<TextureCache>(folder, log, device.get());
        screen = std::make_unique<Screen>(device.get(), *cache, nullptr);
        screen->setDrawEveryFrame(true);
        // The world is given the address of a member, so this object must not be moved or copied
        // elsewhere while the world uses it.
        world.setSceneSource(&scenes);
        world.setRenderer(screen.get());
        EXPECT_TRUE(world.loadSceneNow("Blank"));
        world.step(1.0f / 60);
    }

    // Reads back one pixel in the middle of the 64x64 output. A failed read is reported and gives
    // a default colour, so callers need no check of their own.
    Rgba8 centre() const {
        Bitmap out;
        EXPECT_TRUE(device->readPixels({32, 32, 1, 1}, out)) << device->lastError();
        return out.pixels.empty() ? Rgba8{} : out.pixels[0];
    }

    std::filesystem::path folder;
    // Members are destroyed in reverse order, so the screen goes before the cache and the device
    // goes after both, which hold plain pointers to it. Keep this order.
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<TextureCache> cache;
    std::unique_ptr<Screen> screen;
    TwoScenes scenes;
};

TEST_F(SceneTest, ANewScenesPicturesAreFirstDrawnWholeAFrameAfterTheyWentUp) {
    HeldPictures held(world, log, "screen_test_held", solid(64, 64, {200, 30, 40, 255}));
    // Small against the 64x64 picture, so the upload takes several bands and a partly uploaded
    // picture could be caught.
    held.cache->setUploadBand(64 * 8);
    EXPECT_EQ(held.centre().r, 0);

    world.loadScene("Picture");
    bool readyBefore = false;
    int frame = 0;
    for (; frame < 200 && held.centre().r == 0; ++frame) {
        // Asked before the step, so when the loop ends this tells whether the picture was ready
        // before the frame that first showed it, not merely by the end of that frame.
        readyBefore = held.cache->ready({"big"});
        ::usleep(10000);  // the loader's thread decodes meanwhile, well within the 30 frames held
        world.step(1.0f / 60);
    }
    ASSERT_LT(frame, 200) << "the picture was never drawn";
    EXPECT_TRUE(readyBefore) << "drawn in the frame its last band went up";
    EXPECT_EQ(held.centre(), (Rgba8{200, 30, 40, 255}));
}

// Stepped as fast as the machine goes (no display to wait for): the held frames still come one
// a display frame, so that a large picture's decode is done within them and it is drawn whole
// without being finished in the drawn frame.
TEST_F(SceneTest, FramesHeldForPicturesComeOneADisplayFrameWhenNothingWaitsForTheDisplay) {
    // Large enough for the decode to take noticeable time. The green of 200 is what the loop waits
    // for, as the black scene has 0 there.
    HeldPictures held(world, log, "screen_test_paced", solid(2048, 2048, {30, 200, 40, 255}));
    world.loadScene("Picture");
    world.step(1.0f / 60);  // the change; its objects start in the next frame
    const auto start = std::chrono::steady_clock::now();
    bool readyBefore = false;
    int frame = 0;
    for (; frame < 200 && held.centre().g != 200; ++frame) {
        readyBefore = held.cache->ready({"big"});
        world.step(1.0f / 60);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_LT(frame, 200) << "the picture was never drawn";
    EXPECT_TRUE(readyBefore) << "the picture was finished in the frame that drew it";
    // A display frame lasts about 16.7 ms, so 16 leaves a little slack, and two frames are allowed
    // to pass unpaced. Twelve steps, for example, must take at least 160 ms.
    EXPECT_GE(ms, (frame - 2) * 16.0) << frame << " frames";
}

// With null for the device and for the display's second argument, both requests still report
// success, and the test reads them back from the recorded lists.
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
