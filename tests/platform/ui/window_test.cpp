// Tests of the window and the accelerated renderer, run without a display through
// SDL_VIDEODRIVER=offscreen (or on a real display, e.g. under Xvfb, when it is set to x11).
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/log/log.h"
#include "platform/render/sdl/sdl_device.h"
#include "platform/render/texture_cache.h"
#include "platform/render/window.h"
#include "platform/ui/demo_scene.h"
#include "platform/ui/display.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_list.h"

// Mesa's GL drivers leak a few strings each time they are loaded and unloaded; they are
// unloaded by then, so a suppression cannot name them. Leak checks stay on in every other
// test program.
extern "C" const char* __asan_default_options() {
    // The AddressSanitizer runtime finds this function by its unmangled name at start-up and reads
    // its options from the returned string, hence the C linkage. Without the sanitizer nothing
    // calls it.
    return "detect_leaks=0";
}

namespace platform::render_test {
namespace {

/// A window of the accelerated renderer that needs no display (SDL's offscreen driver).
Result<std::unique_ptr<Window>> openOffscreenWindow(int width, int height) {
    // The last argument 0 means a value already in the environment is kept, so a run that sets x11
    // still gets a real display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSettings settings;
    settings.width = width;
    settings.height = height;
    // Without vsync, drawing a frame does not wait for a display's refresh.
    settings.vsync = false;
    // Failure comes back as the Result's error; the tests turn it into a skip, so a machine
    // without the renderer does not fail them.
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
    // The fixture's textures outlive the local window, so the device has to be taken away from
    // them again before the window goes, as the last line of this test does.
    textures.setDevice(&window->device());
    Screen screen(&window->device(), textures, fonts.get());
    world.setRenderer(&screen);
    buildScene();
    // Slider and counter are given fixed values so that the frame shows the same state as the
    // stored picture it is compared with.
    volume->setValue(0.8f);
    counter->clicks = 0;
    world.step(1.0f / 60);
    const std::filesystem::path dir = std::filesystem::path(ZHUXI_TEST_BINARY_DIR) / "window_test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "accelerated.png";
    Display display(screen, window.get());
    // This asks for the picture; the file is there after the next step, which is why the list of
    // written files is checked below that step.
    display.screenshot(file);
    world.step(1.0f / 60);
    ASSERT_THAT(screen.written(), ::testing::ElementsAre(file));
    const std::optional<Bitmap> shot = loadPng(file);
    ASSERT_TRUE(shot);
    // Shows that the accelerated path really ran: a fallback to the software renderer would match
    // the stored picture and prove nothing.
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
    // As in the demo scene test, the device is lent to the fixture's textures and taken back
    // before the window is destroyed.
    textures.setDevice(&window->device());
    Screen screen(&window->device(), textures, nullptr);
    world.setRenderer(&screen);
    buildList(10, 1000);
    // Scrolls the content before the frame is drawn, so the rows are checked away from their
    // starting position.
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
    // SDL's mouse coordinates count down from the window's top left. SDL_PushEvent copies the
    // event into the queue, so the local variable may go out of scope.
    const auto pushButton = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    };
    // Taking off the 40-pixel bar and turning y round gives 720 - (40 - 40) = 720 for the press
    // and 720 - (760 - 40) = 0 for the release.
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
    // Has to stop the test on failure, since the next lines index both events.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (InputEvent{InputEvent::Kind::PointerDown, {100, 720}}));
    EXPECT_EQ(events[1], (InputEvent{InputEvent::Kind::PointerUp, {1280, 0}}));

    Screen screen(&window->device(), textures, nullptr);
    Display display(screen, window.get());
    world.setRenderer(&screen);
    ASSERT_TRUE(display.setResolution(852, 480, false));
    // Lets the window work through the events that the resize caused before the next frame; what
    // this adds to the vector is not looked at.
    window->input().poll(0, events);
    world.step(1.0f / 60);
    EXPECT_EQ(window->device().outputSize(), (PixelRect{0, 0, 852, 480}));
    // The output is 852x480, a little taller than 16:9. The picture keeps its shape, so 852 * 9 /
    // 16 = 479.25 gives a height of 479.
    EXPECT_EQ(world.screenSize(), (Vec2{852, 479}));
}

/// A picture of `width` x `height` whose every texel differs, so a wrong corner, flip or source
/// shows; `blue` tells two of them apart.
Bitmap gradient(int width, int height, std::uint8_t blue) {
    Bitmap picture(width, height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The steps come from integer division: a width of 16 gives steps of 16 (0 to 240) and
            // a height of 8 steps of 32 (0 to 224). A side longer than 256 gives step 0, so its
            // channel stays constant.
            picture.at(x, y) = {std::uint8_t(256 / width * x), std::uint8_t(256 / height * y), blue,
                                255};
        }
    }
    return picture;
}

// The accelerated device gathers draws into geometry calls; the picture is the one SDL's own
// copies, one by one, draw.
TEST(AcceleratedDrawAllTest, GatheredDrawsDrawWhatEachCopyDraws) {
    auto opened = openOffscreenWindow(320, 240);
    if (!opened) {
        GTEST_SKIP() << "no accelerated renderer here: " << opened.error();
    }
    std::unique_ptr<Window> window = std::move(*opened);
    RenderDevice& device = window->device();
    ASSERT_FALSE(device.software());
    // Two textures of different size and blue value: drawing with the wrong one, or keeping the
    // first one's size for the second, changes the picture.
    const std::shared_ptr<Texture> textures[] = {device.createTexture(gradient(16, 8, 200), false),
                                                 device.createTexture(gradient(8, 8, 40), false)};
    ASSERT_TRUE(textures[0] && textures[1]);
    struct Draw {
        int texture;
        TextureDraw draw;
    };
    // Sets just the texture and the destination; the other fields keep their defaults, so each
    // draw below names what it varies.
    const auto quad = [](int texture, FloatRect dest) {
        TextureDraw d;
        d.dest = dest;
        return Draw{texture, d};
    };
    std::vector<Draw> draws;
    draws.push_back(quad(0, {10, 10, 64, 32}));
    Draw turned = quad(0, {100, 20, 64, 32});
    turned.draw.angleDegrees = 30;
    // The centre of rotation is relative to the destination's top left corner: {32, 16} is the
    // middle of a 64x32 rect, while {0, 0} further down turns about the corner.
    turned.draw.center = {32, 16};
    draws.push_back(turned);
    Draw aboutACorner = quad(0, {200, 30, 48, 24});
    aboutACorner.draw.angleDegrees = 90;
    aboutACorner.draw.center = {0, 0};
    draws.push_back(aboutACorner);
    // Uses the other texture in the middle of the list, so gathering has to stop here and resume
    // after it without changing what lies on top.
    draws.push_back(quad(1, {150, 5, 40, 40}));  // over the turned one
    Draw flippedX = quad(0, {10, 90, 64, 32});
    flippedX.draw.flipX = true;
    draws.push_back(flippedX);
    Draw flippedBoth = quad(0, {100, 90, 64, 32});
    flippedBoth.draw.flipX = flippedBoth.draw.flipY = true;
    flippedBoth.draw.angleDegrees = -15;
    flippedBoth.draw.center = {32, 16};
    draws.push_back(flippedBoth);
    Draw part = quad(0, {200, 100, 64, 64});
    // Eight by four texels from inside the picture, stretched to 64x64: ignoring the source rect
    // would show the whole gradient.
    part.draw.source = {4, 2, 8, 4};
    draws.push_back(part);
    Draw otherTurned = quad(1, {230, 120, 48, 48});  // over the part
    otherTurned.draw.angleDegrees = 45;
    otherTurned.draw.center = {24, 24};
    draws.push_back(otherTurned);
    Draw tinted = quad(0, {10, 160, 96, 48});
    tinted.draw.tint = {255, 128, 64, 160};
    draws.push_back(tinted);
    Draw added = quad(0, {60, 170, 96, 48});  // over the tinted one
    added.draw.blend = BlendMode::Add;
    added.draw.tint = {90, 90, 90, 255};
    draws.push_back(added);
    Draw addedAgain = quad(0, {80, 150, 40, 40});
    addedAgain.draw.blend = BlendMode::Add;
    addedAgain.draw.tint = {0, 120, 0, 255};
    draws.push_back(addedAgain);
    Draw blendedAgain = quad(0, {120, 180, 64, 32});
    // Sets no blend mode after two additive draws, so the device has to switch back to the default
    // one.
    blendedAgain.draw.tint.a = 100;
    draws.push_back(blendedAgain);

    // The reference picture is drawn with SDL directly, so the renderer and the texture handles
    // are taken from the SDL classes behind the interfaces. The casts are unchecked and hold only
    // while the window's device is an SdlDevice.
    auto* sdlDevice = static_cast<sdl::SdlDevice*>(&device);
    SDL_Renderer* renderer = sdlDevice->renderer();
    const auto copy = [&](const Draw& each) {
        const TextureDraw& d = each.draw;
        SDL_Texture* t = static_cast<sdl::SdlTexture&>(*textures[each.texture]).get();
        // Blend mode, colour and alpha are state that stays on the SDL texture, so they are set
        // before each copy; otherwise one draw's tint would carry over to the next one using that
        // texture.
        SDL_SetTextureBlendMode(t, sdl::toSdl(d.blend));
        SDL_SetTextureColorMod(t, d.tint.r, d.tint.g, d.tint.b);
        SDL_SetTextureAlphaMod(t, d.tint.a);
        const SDL_Rect src{d.source.x, d.source.y, d.source.w, d.source.h};
        const SDL_FRect dst{d.dest.x, d.dest.y, d.dest.w, d.dest.h};
        const SDL_FPoint center{d.center.x, d.center.y};
        const int flip = (d.flipX ? SDL_FLIP_HORIZONTAL : 0) | (d.flipY ? SDL_FLIP_VERTICAL : 0);
        // A source of zero width stands for the whole texture, which SDL expresses with a null
        // rect.
        return SDL_RenderCopyExF(renderer, t, d.source.w > 0 ? &src : nullptr, &dst, d.angleDegrees,
                                 &center, SDL_RendererFlip(flip)) == 0;
    };
    enum class Way { SdlCopies, Draws, RunsOfDrawAll };
    // Draws the same list in one of three ways onto the same cleared background. A failing ASSERT
    // leaves just this lambda, not the test.
    const auto render = [&](Way way, Bitmap& out) {
        ASSERT_TRUE(device.setTarget(nullptr) && device.setViewport({}) &&
                    device.clear({20, 40, 60, 255}));
        bool ok = true;
        for (std::size_t i = 0; i < draws.size();) {
            std::size_t end = i + 1;
            if (way == Way::SdlCopies) {
                // The call stands on the left of && so that it still runs after an earlier one has
                // failed.
                ok = copy(draws[i]) && ok;
            } else if (way == Way::Draws) {
                ok = device.draw(*textures[draws[i].texture], draws[i].draw) && ok;
            } else {
                std::vector<TextureDraw> run;
                // Extends the run while the texture stays the same, so order is never changed. The
                // twelve draws above split into runs of 3, 1, 3, 1 and 4.
                for (end = i; end < draws.size() && draws[end].texture == draws[i].texture; ++end) {
                    run.push_back(draws[end].draw);
                }
                ok = device.drawAll(*textures[draws[i].texture], run) && ok;
            }
            i = end;
        }
        ASSERT_TRUE(ok) << device.lastError() << SDL_GetError();
        ASSERT_TRUE(device.readPixels({0, 0, 320, 240}, out)) << device.lastError();
    };
    Bitmap copies;
    render(Way::SdlCopies, copies);
    int drawn = 0;
    for (const Rgba8& p : copies.pixels) {
        // Counts the pixels that differ from the clear colour. Without this check, two equally
        // empty pictures would pass the comparison below.
        drawn += p.r != 20 || p.g != 40 || p.b != 60 ? 1 : 0;
    }
    EXPECT_GT(drawn, 18000) << "the draws left the picture empty";
    for (const Way way : {Way::Draws, Way::RunsOfDrawAll}) {
        Bitmap gathered;
        render(way, gathered);
        int differing = 0;
        for (std::size_t i = 0; i < copies.pixels.size(); ++i) {
            const Rgba8 a = copies.pixels[i], b = gathered.pixels[i];
            // A pixel counts once if any colour channel is off by more than 8. The channels widen
            // to int before the subtraction, so a negative difference does not wrap.
            differing +=
                std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8;
        }
        // Turned edges may round a pixel the other way; nothing more.
        EXPECT_LT(differing, 60) << differing << " pixels differ, way " << int(way);
    }
}

// Every other call of the device, and a texture's update or end, keeps its place among the
// draws the device is still gathering.
TEST(AcceleratedDrawAllTest, GatheredDrawsKeepTheirPlaceAmongOtherCalls) {
    auto opened = openOffscreenWindow(160, 90);
    if (!opened) {
        GTEST_SKIP() << "no accelerated renderer here: " << opened.error();
    }
    std::unique_ptr<Window> window = std::move(*opened);
    RenderDevice& device = window->device();
    ASSERT_FALSE(device.software());
    const Rgba8 background{0, 0, 0, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255},
        blue{0, 0, 255, 255};
    // One colour throughout, so a probe anywhere inside a drawn square can be compared exactly.
    const auto solid = [&](Rgba8 color) {
        Bitmap b(4, 4);
        std::fill(b.pixels.begin(), b.pixels.end(), color);
        return device.createTexture(b, false);
    };
    const auto at = [](float x, float y, float side) {
        TextureDraw d;
        d.dest = {x, y, side, side};
        return d;
    };
    // A pixel to read back and the colour expected there; the points are chosen where a wrong
    // order of calls would show another colour.
    struct Probe {
        int x, y;
        Rgba8 color;
    };
    struct Case {
        const char* name;
        std::function<bool()> calls;
        std::vector<Probe> probes;
    };
    // Declared outside the cases so that the texture lives until the pixels are read. Otherwise
    // its destruction could hide what a case is about; the case on destruction uses a local
    // texture instead.
    std::shared_ptr<Texture> redTexture;
    const std::vector<Case> cases{
        {"updated after a draw",
         [&] {
             redTexture = solid(red);
             // Sixteen texels fill the 4x4 texture, four to a row. The square drawn before the
             // update has to stay red and the one drawn after it has to be green.
             const std::vector<Rgba8> greens(16, green);
             return device.draw(*redTexture, at(0, 0, 20)) &&
                    device.updateTexture(*redTexture, {0, 0, 4, 4}, greens.data(), 4) &&
                    device.draw(*redTexture, at(40, 0, 20));
         },
         {{10, 10, red}, {50, 10, green}}},
        {"destroyed after a draw",
         [&] {
             // This is the last reference, so the texture ends when the lambda returns, before the
             // pixels are read. The draw has to be carried out by then.
             std::shared_ptr<Texture> t = solid(blue);
             return t && device.draw(*t, at(0, 0, 20));
         },
         {{10, 10, blue}}},
        {"a filled rect between draws",
         [&] {
             redTexture = solid(red);
             // The fill spans x from 20 to 50, over the first square (0 to 30) and under the
             // second (40 to 70). So 25 is green and 45 is red; moving the fill before or after
             // both draws would change one of them.
             return device.draw(*redTexture, at(0, 0, 30)) &&
                    device.fillRect({20, 0, 30, 30}, green, BlendMode::None) &&
                    device.draw(*redTexture, at(40, 0, 30));
         },
         {{10, 10, red}, {25, 10, green}, {45, 10, red}, {60, 10, red}}},
        {"a fill added over a draw",
         [&] {
             redTexture = solid({100, 0, 0, 255});
             // Where they overlap the colours add up: {100, 0, 0} + {0, 50, 70} = {100, 50, 70}.
             // Beyond x = 30 the fill adds to black and keeps its own colour.
             return device.draw(*redTexture, at(0, 0, 30)) &&
                    device.fillRect({20, 0, 30, 30}, {0, 50, 70, 255}, BlendMode::Add);
         },
         {{10, 10, {100, 0, 0, 255}}, {25, 10, {100, 50, 70, 255}}, {45, 10, {0, 50, 70, 255}}}},
        {"a fill under a clip",
         [&] {
             // The clip ends at x = 20 and is removed straight after the fill, so a fill carried
             // out too late would also reach x = 30.
             return device.pushClip({0, 0, 20, 60}) &&
                    device.fillRect({0, 0, 60, 60}, green, BlendMode::None) && device.popClip();
         },
         {{10, 10, green}, {30, 10, background}}},
        {"a fill into a target",
         [&] {
             // The fill covers the target's left half. With the target drawn at x = 40, window
             // pixel 45 shows its column 5 (filled) and 55 its column 15 (still blue).
             std::shared_ptr<Texture> target =
                 device.createTexture(20, 20, TextureUse::Target, false);
             return target && device.setTarget(target.get()) && device.clear(blue) &&
                    device.fillRect({0, 0, 10, 20}, {200, 60, 10, 255}, BlendMode::None) &&
                    device.setTarget(nullptr) && device.draw(*target, at(40, 0, 20));
         },
         {{45, 10, {200, 60, 10, 255}}, {55, 10, blue}}},
        {"a clip between draws",
         [&] {
             redTexture = solid(red);
             std::shared_ptr<Texture> t = solid(green);
             // The green draw is cut at x = 30, so the red one beneath it shows at 40. The last
             // square lies outside the clip and appears because the clip has been removed by then.
             return device.draw(*redTexture, at(0, 0, 60)) && device.pushClip({0, 0, 30, 60}) &&
                    device.draw(*t, at(0, 0, 60)) && device.popClip() &&
                    device.draw(*redTexture, at(70, 0, 10));
         },
         {{10, 10, green}, {40, 10, red}, {75, 5, red}}},
        {"a viewport between draws",
         [&] {
             redTexture = solid(red);
             // The same destination is used twice; the second time it is relative to the viewport,
             // so it lands at x = 100. A draw that missed the switch would leave one of the two
             // places black.
             return device.draw(*redTexture, at(0, 0, 10)) &&
                    device.setViewport({100, 0, 60, 90}) &&
                    device.draw(*redTexture, at(0, 0, 10)) && device.setViewport({});
         },
         {{5, 5, red}, {105, 5, red}, {50, 5, background}}},
        {"a clear after a draw",
         [&] {
             redTexture = solid(red);
             // The clear has to cover the square. If the draw were carried out late, red would
             // show on top of the blue.
             return device.draw(*redTexture, at(0, 0, 10)) && device.clear(blue);
         },
         {{5, 5, blue}}},
        {"drawn into a target between draws",
         [&] {
             redTexture = solid(red);
             std::shared_ptr<Texture> target =
                 device.createTexture(20, 20, TextureUse::Target, false);
             std::shared_ptr<Texture> t = solid(green);
             // The first draw belongs to the window and the next two to the target. Target pixels
             // (5, 5), (15, 15) and (15, 5) are green, red and blue, and appear 40 pixels further
             // right in the window.
             return target && device.draw(*redTexture, at(0, 0, 20)) &&
                    device.setTarget(target.get()) && device.clear(blue) &&
                    device.draw(*t, at(0, 0, 10)) && device.draw(*redTexture, at(10, 10, 10)) &&
                    device.setTarget(nullptr) && device.draw(*target, at(40, 0, 20));
         },
         {{10, 10, red}, {45, 5, green}, {55, 15, red}, {55, 5, blue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the window as target, the full viewport and a black picture, so
        // one case's leftovers cannot satisfy another's probes.
        ASSERT_TRUE(device.setTarget(nullptr) && device.setViewport({}) &&
                    device.clear(background));
        ASSERT_TRUE(c.calls()) << device.lastError();
        Bitmap shot;
        ASSERT_TRUE(device.readPixels({0, 0, 160, 90}, shot)) << device.lastError();
        // Released after the pixels have been read, so the next case starts without a texture from
        // this one.
        redTexture.reset();
        for (const Probe& p : c.probes) {
            EXPECT_EQ(shot.at(p.x, p.y), p.color) << "at " << p.x << ", " << p.y;
        }
    }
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
    // Empties the queue and keeps the suspend and resume events, so each call reports what
    // happened since the one before.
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
    // Three reasons to suspend arrive together, and they must give one event, not three.
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushAppEvent(SDL_APP_WILLENTERBACKGROUND);
    EXPECT_EQ(suspendEvents(), (std::vector<InputEvent>{{Kind::Suspend, {}, Key::Other}}));
    // Two of the three reasons end here. The lost focus remains, so no resume may be reported
    // until it comes back.
    pushAppEvent(SDL_APP_DIDENTERFOREGROUND);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(suspendEvents().empty()) << "focus is still elsewhere";
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(suspendEvents(), (std::vector<InputEvent>{{Kind::Resume, {}, Key::Other}}));
}

// On the accelerated device the cache packs small pictures into shared pages; drawn with linear
// filtering, magnified, turned, flipped or in part, a packed picture looks as from a texture of
// its own, its neighbour on the page never showing at its edges.
TEST(AcceleratedAtlasTest, APackedPictureDrawsAsItsOwnTextureAndItsPageGoesWithTheScene) {
    auto opened = openOffscreenWindow(320, 240);
    if (!opened) {
        GTEST_SKIP() << "no accelerated renderer here: " << opened.error();
    }
    std::unique_ptr<Window> window = std::move(*opened);
    RenderDevice& device = window->device();
    // The process id in the name keeps test programs that run at the same time out of each other's
    // files.
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("zhuxi_atlas_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    Bitmap small = gradient(16, 8, 90);
    // Clears the last column, which makes the picture not opaque and gives the alpha mask an edge
    // to find: column 14 is solid and column 15 is empty.
    for (int y = 0; y < small.height; ++y) {
        small.at(15, y).a = 0;  // a clear edge, as sprites have
    }
    ASSERT_TRUE(savePng(small, root / "small.png"));
    // Solid magenta, far from the colours of the small picture, so any of it leaking over the edge
    // stands out in the comparison.
    ASSERT_TRUE(savePng(Bitmap(8, 8, {255, 0, 255, 255}), root / "neighbour.png"));
    ASSERT_TRUE(savePng(gradient(600, 500, 30), root / "large.png"));
    Log log;
    {
        // The inner scope ends the cache, and the textures it holds, while the device still exists
        // and before the picture files are removed.
        TextureCache cache(root, log, &device);
        // Loaded first so that the page already holds another picture when the small one is added.
        // The pointer is replaced on the next line, and asking again below fetches the neighbour
        // for the checks.
        Texture* packed = cache.texture({"neighbour"});
        packed = cache.texture({"small"});
        Texture* neighbour = cache.texture({"neighbour"});
        Texture* large = cache.texture({"large"});
        ASSERT_TRUE(packed && neighbour && large) << device.lastError();
        EXPECT_TRUE(packed->part());
        EXPECT_EQ(&packed->page(), &neighbour->page());
        // 600 * 500 = 300,000 texels against a quarter page of 1024 * 1024 / 4 = 262,144.
        EXPECT_FALSE(large->part()) << "over a quarter of a page: a texture of its own";
        EXPECT_EQ(packed->width(), 16);
        EXPECT_FALSE(packed->opaque());
        EXPECT_TRUE(neighbour->opaque());
        const std::size_t page = std::size_t(1024) * 1024 * 4;
        // A page counts in full however little of it is used: 4,194,304 bytes for the page plus
        // 1,200,000 for the large picture.
        EXPECT_EQ(cache.heldBytes(), page + std::size_t(600) * 500 * 4);
        const AlphaMask* mask = cache.alphaMask({"small"});
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->width, 16);
        EXPECT_EQ(mask->at(14, 3), 255);
        EXPECT_EQ(mask->at(15, 3), 0) << "taps read the picture's own alpha";

        // The reference: the same pixels in a texture with no neighbours.
        const std::shared_ptr<Texture> own = device.createTexture(small, true);
        ASSERT_TRUE(own);
        std::vector<TextureDraw> draws;
        // The pointer leads into the vector and is good until the next call, which may move the
        // elements; each one below is used up before another quad is added.
        const auto quad = [&](FloatRect dest) {
            TextureDraw d;
            d.dest = dest;
            draws.push_back(d);
            return &draws.back();
        };
        quad({4, 4, 128, 64});
        TextureDraw* turned = quad({150, 10, 96, 48});
        turned->angleDegrees = 30;
        turned->center = {48, 24};
        TextureDraw* flipped = quad({10, 90, 112, 56});
        flipped->flipX = flipped->flipY = true;
        TextureDraw* part = quad({150, 100, 96, 96});
        // Columns 10 to 15 and rows 2 to 7 touch the picture's right and bottom edges, where
        // filtering would pick up texels from beyond them.
        part->source = {10, 2, 6, 6};
        TextureDraw* tinted = quad({20, 170, 100, 50.5f});
        tinted->tint = {255, 200, 100, 180};
        // Draws the same list with whichever texture it is given. The source rects stay relative
        // to the picture, so finding its place on the page is the device's job.
        const auto render = [&](Texture& texture, Bitmap& out) {
            ASSERT_TRUE(device.setTarget(nullptr) && device.setViewport({}) &&
                        device.clear({20, 40, 60, 255}) && device.drawAll(texture, draws) &&
                        device.readPixels({0, 0, 320, 240}, out))
                << device.lastError();
        };
        Bitmap alone, onPage;
        render(*own, alone);
        render(*packed, onPage);
        int differing = 0;
        for (std::size_t i = 0; i < alone.pixels.size(); ++i) {
            const Rgba8 a = alone.pixels[i], b = onPage.pixels[i];
            // A tighter comparison than the one for gathered draws: a channel may be off by 2, and
            // at most 8 of the 76,800 pixels may exceed that.
            differing +=
                std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2;
        }
        EXPECT_LE(differing, 8) << differing << " pixels differ";

        // Drops the small picture and its neighbour, the two this test put on the page, so their
        // pointers must not be used from here on. The large picture's bytes are what remains.
        cache.keepOnly({"large"});
        EXPECT_EQ(cache.heldBytes(), std::size_t(600) * 500 * 4)
            << "the page went with its pictures";
        // Asked for after the byte count, so that the page it lies on does not disturb that check.
        ASSERT_NE(cache.white(), nullptr);
        EXPECT_TRUE(cache.white()->part()) << "shapes join the sprites drawn beside them";
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace platform::render_test
