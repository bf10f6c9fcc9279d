// Tests of the window and the accelerated renderer, run without a display through
// SDL_VIDEODRIVER=offscreen (or on a real display, e.g. under Xvfb, when it is set to x11).
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/render/window.h"
#include "platform/ui/demo_scene.h"
#include "platform/ui/display.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_list.h"

// Mesa's GL drivers leak a few strings each time they are loaded and unloaded; they are
// unloaded by then, so a suppression cannot name them. Leak checks stay on in every other
// test program.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace platform::render_test {
namespace {

/// A window of the accelerated renderer that needs no display (SDL's offscreen driver).
Result<std::unique_ptr<Window>> openOffscreenWindow(int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSettings settings;
    settings.width = width;
    settings.height = height;
    settings.vsync = false;
    return openWindow(settings);
}

TEST_F(SceneTest, AcceleratedRendererDrawsTheSamePictureOffscreen) {
    // The accelerated renderer without a display; its picture matches the software one within
    // the tolerance, never exactly.
    auto opened = openOffscreenWindow(1280, 720);
    if (!opened) {
        GTEST_SKIP() << "no accelerated renderer here: " << opened.error();
    }
    std::unique_ptr<Window> window = std::move(*opened);
    textures.setDevice(&window->device());
    Screen screen(&window->device(), textures, fonts.get());
    world.setRenderer(&screen);
    buildScene();
    volume->setValue(0.8f);
    counter->clicks = 0;
    world.step(1.0f / 60);
    const std::filesystem::path dir = std::filesystem::path(ZHUXI_TEST_BINARY_DIR) / "window_test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "accelerated.png";
    Display display(screen, window.get());
    display.screenshot(file);
    world.step(1.0f / 60);
    ASSERT_THAT(screen.written(), ::testing::ElementsAre(file));
    const std::optional<Bitmap> shot = loadPng(file);
    ASSERT_TRUE(shot);
    EXPECT_FALSE(window->device().software());
    expectLooksLike(*shot, "demo_scene");
    textures.setDevice(nullptr);
}

TEST_F(ScrollListTest, AcceleratedRendererClipsTheListToItsViewport) {
    auto opened = openOffscreenWindow(640, 360);
    if (!opened) {
        GTEST_SKIP() << "no accelerated renderer here: " << opened.error();
    }
    std::unique_ptr<Window> window = std::move(*opened);
    ASSERT_FALSE(window->device().software());
    textures.setDevice(&window->device());
    Screen screen(&window->device(), textures, nullptr);
    world.setRenderer(&screen);
    buildList(10, 1000);
    content->rect()->anchoredPosition.y = 150;
    world.step(1.0f / 60);
    Bitmap shot;
    expectRowsClippedToTheViewport(window->device(), shot);
    textures.setDevice(nullptr);
}

// Pointer events of the window land in pixels of the letterboxed picture, origin bottom left;
// a resolution set at run time changes the picture the next frame draws.
TEST_F(SceneTest, WindowMapsThePointerIntoTheLetterboxAndChangesResolution) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSettings settings;
    settings.width = 1280;
    settings.height = 800;  // 40-pixel bars above and below the 1280x720 picture
    settings.vsync = false;
    auto opened = openWindow(settings);
    if (!opened) {
        GTEST_SKIP() << "no window here: " << opened.error();
    }
    std::unique_ptr<Window> window = std::move(*opened);
    const auto pushButton = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    };
    pushButton(SDL_MOUSEBUTTONDOWN, 100, 40);  // the picture's top left corner
    pushButton(SDL_MOUSEBUTTONUP, 1280, 760);  // its bottom right corner
    std::vector<InputEvent> polled, events;
    window->input().poll(0, polled);
    for (const InputEvent& e : polled) {
        // A real display may add moves, and opening a window brings window events.
        if (e.kind == InputEvent::Kind::PointerDown || e.kind == InputEvent::Kind::PointerUp) {
            events.push_back(e);
        }
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (InputEvent{InputEvent::Kind::PointerDown, {100, 720}}));
    EXPECT_EQ(events[1], (InputEvent{InputEvent::Kind::PointerUp, {1280, 0}}));

    Screen screen(&window->device(), textures, nullptr);
    Display display(screen, window.get());
    world.setRenderer(&screen);
    ASSERT_TRUE(display.setResolution(852, 480, false));
    window->input().poll(0, events);
    world.step(1.0f / 60);
    EXPECT_EQ(window->device().outputSize(), (PixelRect{0, 0, 852, 480}));
    EXPECT_EQ(world.screenSize(), (Vec2{852, 479}));
}

// A batch of draws is the same picture as the draws one by one, on the renderer that batches.
TEST(AcceleratedDrawAllTest, ABatchDrawsWhatEachDrawDraws) {
    auto opened = openOffscreenWindow(320, 240);
    if (!opened) {
        GTEST_SKIP() << "no accelerated renderer here: " << opened.error();
    }
    std::unique_ptr<Window> window = std::move(*opened);
    RenderDevice& device = window->device();
    ASSERT_FALSE(device.software());
    // Every texel different, so a wrong corner, flip or source shows.
    Bitmap picture(16, 8);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            picture.at(x, y) = {std::uint8_t(16 * x), std::uint8_t(32 * y), 200, 255};
        }
    }
    std::shared_ptr<Texture> texture = device.createTexture(picture, false);
    ASSERT_TRUE(texture);
    const auto quad = [](FloatRect dest) {
        TextureDraw d;
        d.dest = dest;
        return d;
    };
    std::vector<TextureDraw> draws;
    draws.push_back(quad({10, 10, 64, 32}));
    TextureDraw turned = quad({100, 20, 64, 32});
    turned.angleDegrees = 30;
    turned.center = {32, 16};
    draws.push_back(turned);
    TextureDraw aboutACorner = quad({200, 30, 48, 24});
    aboutACorner.angleDegrees = 90;
    aboutACorner.center = {0, 0};
    draws.push_back(aboutACorner);
    TextureDraw flippedX = quad({10, 90, 64, 32});
    flippedX.flipX = true;
    draws.push_back(flippedX);
    TextureDraw flippedBoth = quad({100, 90, 64, 32});
    flippedBoth.flipX = flippedBoth.flipY = true;
    flippedBoth.angleDegrees = -15;
    flippedBoth.center = {32, 16};
    draws.push_back(flippedBoth);
    TextureDraw part = quad({200, 100, 64, 64});
    part.source = {4, 2, 8, 4};
    draws.push_back(part);
    TextureDraw tinted = quad({10, 160, 96, 48});
    tinted.tint = {255, 128, 64, 160};
    draws.push_back(tinted);
    TextureDraw added = quad({60, 170, 96, 48});  // over the tinted one
    added.blend = BlendMode::Add;
    added.tint = {90, 90, 90, 255};
    draws.push_back(added);
    TextureDraw blendedAgain = quad({120, 180, 64, 32});
    blendedAgain.tint.a = 100;
    draws.push_back(blendedAgain);

    const auto render = [&](bool batched, Bitmap& out) {
        ASSERT_TRUE(device.setTarget(nullptr) && device.setViewport({}) &&
                    device.clear({20, 40, 60, 255}));
        bool ok = true;
        if (batched) {
            ok = device.drawAll(*texture, draws);
        } else {
            for (const TextureDraw& d : draws) {
                ok = device.draw(*texture, d) && ok;
            }
        }
        ASSERT_TRUE(ok) << device.lastError();
        ASSERT_TRUE(device.readPixels({0, 0, 320, 240}, out)) << device.lastError();
    };
    Bitmap each, batch;
    render(false, each);
    render(true, batch);
    int drawn = 0, differing = 0;
    for (std::size_t i = 0; i < each.pixels.size(); ++i) {
        const Rgba8 a = each.pixels[i], b = batch.pixels[i];
        drawn += a.r != 20 || a.g != 40 || a.b != 60 ? 1 : 0;
        differing += std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8;
    }
    EXPECT_GT(drawn, 15000) << "the draws left the picture empty";
    // Turned edges may round a pixel the other way; nothing more.
    EXPECT_LT(differing, 60) << differing << " pixels differ";
}

TEST(WindowSuspendTest, FocusMinimisingAndTheBackgroundBecomeOneSuspension) {
    auto opened = openOffscreenWindow(640, 360);
    if (!opened) {
        GTEST_SKIP() << "no window here: " << opened.error();
    }
    std::unique_ptr<Window> window = std::move(*opened);
    const auto pushWindowEvent = [](Uint8 which) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = which;
        SDL_PushEvent(&e);
    };
    const auto pushAppEvent = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    };
    const auto suspendEvents = [&window] {
        std::vector<InputEvent> polled, kept;
        window->input().poll(0, polled);
        for (const InputEvent& e : polled) {
            if (e.kind == InputEvent::Kind::Suspend || e.kind == InputEvent::Kind::Resume) {
                kept.push_back(e);
            }
        }
        return kept;
    };
    suspendEvents();  // whatever the window system sent on opening
    using Kind = InputEvent::Kind;
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushAppEvent(SDL_APP_WILLENTERBACKGROUND);
    EXPECT_EQ(suspendEvents(), (std::vector<InputEvent>{{Kind::Suspend, {}, Key::Other}}));
    pushAppEvent(SDL_APP_DIDENTERFOREGROUND);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(suspendEvents().empty()) << "focus is still elsewhere";
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(suspendEvents(), (std::vector<InputEvent>{{Kind::Resume, {}, Key::Other}}));
}

}  // namespace
}  // namespace platform::render_test
