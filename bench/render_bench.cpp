// A frame of 300 turned, scaled, tinted sprites and 10 lines of text, drawn through the engine
// and as the same calls straight to SDL, on the software renderer and on the accelerated one
// (SDL_VIDEODRIVER=offscreen works without a display).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/render/camera.h"
#include "platform/render/font.h"
#include "platform/render/picture.h"
#include "platform/render/render_components.h"
#include "platform/render/sdl/sdl_device.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_painter.h"
#include "platform/render/texture_cache.h"
#include "platform/render/window.h"
#include "platform/store/progress_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/screen.h"
#include "platform/ui/ui_components.h"

namespace platform {
namespace {

constexpr int kWidth = 1280, kHeight = 720, kSprites = 300, kLines = 10;

// Paints a disc of radius 30 about (32, 32) with alpha 0 outside it, so a copy has pixels to
// blend. The cast wraps the first channel at 256: seed 9 at x = 63 gives 360 + 63 = 423, stored as
// 167.
Bitmap picture(int seed) {
    Bitmap b(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 900;
            b.at(x, y) = {std::uint8_t(40 * seed + x), std::uint8_t(4 * y),
                          std::uint8_t(255 - 3 * x), std::uint8_t(inside ? 255 : 0)};
        }
    }
    return b;
}

// Holds one scene and both ways to draw it. The constructor can stop early, leaving failure set
// and screen null, so callers test failure first. recordRaw() has to run before drawRaw(), which
// works only from the renderer and the two lists recorded there.
struct Bench {
    explicit Bench(bool accelerated) {
        registerRenderComponents(registry);
        registerUiComponents(registry);
        if (accelerated) {
            // The last argument 0 keeps a driver already chosen in the environment; offscreen is
            // just the default.
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            WindowSettings s;
            s.width = kWidth;
            s.height = kHeight;
            // With vsync on, present() could wait for the display, and the timings would show its
            // refresh rate instead of the drawing.
            s.vsync = false;
            auto opened = openWindow(s);
            if (!opened) {
                failure = opened.error();
                return;
            }
            window = std::move(*opened);
            device = &window->device();
        } else {
            // This device is owned here, while in the other branch the window keeps it; device
            // itself only borrows.
            auto made = createSoftwareDevice(kWidth, kHeight);
            if (!made) {
                failure = made.error();
                return;
            }
            owned = std::move(*made);
            device = owned.get();
        }
        auto opened = openGameFont(ZHUXI_FONTS_DIR);
        if (!opened) {
            failure = opened.error();
            return;
        }
        fonts = std::move(*opened);
        textures.setDevice(device);
        world.setService<TextureCache>(&textures);
        world.setScreenSize({float(kWidth), float(kHeight)});
        for (int i = 0; i < 10; ++i) {
            textures.put("Bench/" + std::to_string(i), picture(i));
        }
        SceneObject& cam = world.createObject("Main Camera");
        cam.setPosition({0, 0, -10});
        // Half the view's height in world units: 720 pixels show 10 units, 72 pixels each. The
        // width then shows about 17.8, so the sprite centres, within 8 and 4.5 of the middle, all
        // lie in view.
        cam.addComponent<Camera>().orthographicSize = 5;
        for (int i = 0; i < kSprites; ++i) {
            SceneObject& o = world.createObject("S" + std::to_string(i));
            // Twenty columns by fifteen rows, the row coming from integer division: i = 0 lands at
            // (-8, -4.5) and i = 299, with 299 % 20 = 19 and 299 / 20 = 14, at (8, 4.5).
            o.setPosition(
                {-8 + 16 * float(i % 20) / 19, -4.5f + 9 * float(i / 20) / 14, float(i % 7)});
            o.setLocalEulerAngles({0, 0, float(i * 37 % 360)});
            o.setLocalScale({0.6f + float(i % 5) * 0.2f, 0.6f + float(i % 3) * 0.3f, 1});
            auto& r = o.addComponent<SpriteRenderer>();
            r.sprite = {"Bench/" + std::to_string(i % 10)};
            r.color = {1, 0.5f + float(i % 2) * 0.5f, 0.8f, 0.7f + float(i % 4) * 0.1f};
        }
        SceneObject& canvas = world.createObject("Canvas");
        canvas.addComponent<Canvas>();
        for (int i = 0; i < kLines; ++i) {
            SceneObject& line = world.createObject("Line" + std::to_string(i), &canvas);
            RectTransform& rt = line.makeRect();
            // Hung from the middle of the top edge, 100 units apart: the last line starts 20 + 900
            // = 920 units down and ends at 1010.
            rt.anchorMin = rt.anchorMax = {0.5f, 1};
            rt.pivot = {0.5f, 1};
            rt.sizeDelta = {1800, 90};
            rt.anchoredPosition = {0, -20 - 100 * float(i)};
            auto& t = line.addComponent<UiText>();
            t.text = "第" + std::to_string(i + 1) +
                     "行：竹溪村的夏天，<color=#ffd040>阿公</color>帶我去竹林。";
            t.fontSize = 60;
        }
        screen = std::make_unique<Screen>(device, textures, fonts.get());
    }

    // The same draws the engine makes, issued straight to SDL: computed once, replayed per frame.
    void recordRaw() {
        // The cast is unchecked, so both ways of making the device have to give an SdlDevice.
        auto* sdlDevice = static_cast<sdl::SdlDevice*>(device);
        renderer = sdlDevice->renderer();
        Camera* camera = mainCamera(world);
        const PictureMapping mapping = camera->mapping({float(kWidth), float(kHeight)});
        std::vector<std::pair<float, SpriteRenderer*>> order;
        for (const auto& root : world.roots()) {
            if (auto* r = root->getComponent<SpriteRenderer>()) {
                order.push_back({root->position().z, r});
            }
        }
        // Farthest first: the camera stands at z = -10, so a larger z lies behind a smaller one
        // and has to be drawn earlier. The sprites share seven depths, and the stable sort keeps
        // equal ones in the order of the roots.
        std::stable_sort(order.begin(), order.end(),
                         [](auto& a, auto& b) { return a.first > b.first; });
        for (auto& [z, r] : order) {
            Texture* t = textures.texture(r->sprite);
            const float w = float(t->width()) / kSpritePixelsPerUnit,
                        h = float(t->height()) / kSpritePixelsPerUnit;
            const PlacedQuad q =
                placeQuad(r->object().localToWorld(), {-w / 2, -h / 2, w, h}, mapping);
            // SDL wants the top left corner of the unturned rectangle, so half the size is taken
            // off the centre; drawRaw() then turns it about that same centre.
            sprites.push_back(
                {static_cast<sdl::SdlTexture*>(t)->get(),
                 {q.center.x - q.size.x / 2, q.center.y - q.size.y / 2, q.size.x, q.size.y},
                 q.angleDegrees,
                 toRgba8(r->color)});
        }
        // The recorded glyphs keep bare pointers to this atlas's pages, so it lives in a member
        // for as long as they are drawn.
        GlyphAtlas& atlas = rawAtlas.emplace(*device);
        SceneObject* canvas = world.find("Canvas");
        for (std::size_t i = 0; i < canvas->childCount(); ++i) {
            auto* text = canvas->child(i)->getComponent<UiText>();
            std::vector<GlyphQuad> glyphs;
            layoutText(text->request(canvas->getComponent<Canvas>()->scaleFactor()), *fonts, atlas,
                       glyphs);
            const PictureMapping ui{1, 0, float(kHeight)};
            for (const GlyphQuad& g : glyphs) {
                const PlacedQuad q = placeQuad(text->object().localToWorld(), g.local, ui);
                // The corner is rounded to a whole pixel and the size is the glyph's area in the
                // atlas, not the placed size, so texels land one to one on pixels. A centre of
                // 100.3 with a width of 21 gives 89.8, hence 90.
                glyphQuads.push_back(
                    {static_cast<sdl::SdlTexture*>(g.page)->get(),
                     {g.area.x, g.area.y, g.area.w, g.area.h},
                     {std::round(q.center.x - q.size.x / 2), std::round(q.center.y - q.size.y / 2),
                      float(g.area.w), float(g.area.h)},
                     toRgba8(g.color)});
            }
        }
    }

    void drawRaw() {
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderSetViewport(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const RawSprite& s : sprites) {
            // A texture keeps these settings between calls, so they are set again before each
            // copy: sprites 0 and 10 share Bench/0 but have alphas of 0.7 and 0.9.
            SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(s.texture, s.tint.r, s.tint.g, s.tint.b);
            SDL_SetTextureAlphaMod(s.texture, s.tint.a);
            const SDL_FPoint c{s.dest.w / 2, s.dest.h / 2};
            SDL_RenderCopyExF(renderer, s.texture, nullptr, &s.dest, s.angle, &c, SDL_FLIP_NONE);
        }
        for (const RawGlyph& g : glyphQuads) {
            SDL_SetTextureBlendMode(g.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(g.texture, g.tint.r, g.tint.g, g.tint.b);
            SDL_SetTextureAlphaMod(g.texture, g.tint.a);
            SDL_RenderCopyF(renderer, g.texture, &g.source, &g.dest);
        }
    }

    // Ends the frame as play does. (Reading a pixel back to wait for the GPU instead made
    // Mesa's llvmpipe copy whole buffers around in one case and not the other: noise.)
    void finish() { device->present(); }

    struct RawSprite {
        SDL_Texture* texture;
        SDL_FRect dest;
        float angle;
        Rgba8 tint;
    };
    struct RawGlyph {
        SDL_Texture* texture;
        SDL_Rect source;
        SDL_FRect dest;
        Rgba8 tint;
    };

    ComponentRegistry registry;
    Log log;
    ProgressStore store{makeMemoryStoreBackend()};
    Random random{1};
    // Built from the four members above, which therefore have to be declared first.
    World world{WorldServices{registry, log, store, random}};
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderDevice> owned;
    RenderDevice* device = nullptr;
    std::unique_ptr<FontFamily> fonts;
    TextureCache textures{"/nonexistent", log};
    std::unique_ptr<Screen> screen;
    std::string failure;
    SDL_Renderer* renderer = nullptr;
    std::vector<RawSprite> sprites;
    std::vector<RawGlyph> glyphQuads;
    // Empty until recordRaw(). Declared after window and owned, it is destroyed before the device
    // that its pages were made on.
    std::optional<GlyphAtlas> rawAtlas;
};

void engineFrame(benchmark::State& state, bool accelerated) {
    Bench b(accelerated);
    if (!b.failure.empty()) {
        state.SkipWithError(b.failure.c_str());
        return;
    }
    b.screen->render(b.world);  // textures and glyphs made before timing
    for (auto _ : state) {
        b.screen->render(b.world);
        b.finish();
    }
}

void rawFrame(benchmark::State& state, bool accelerated) {
    Bench b(accelerated);
    if (!b.failure.empty()) {
        state.SkipWithError(b.failure.c_str());
        return;
    }
    b.recordRaw();
    // One untimed draw, to match the untimed render in engineFrame().
    b.drawRaw();
    for (auto _ : state) {
        b.drawRaw();
        b.finish();
    }
}

// The flag picks the device: false the software one, true the window's. Compare the two functions
// under the same name; recordRaw()'s work stays outside the timed loop.
BENCHMARK_CAPTURE(engineFrame, software, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rawFrame, software, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(engineFrame, accelerated, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rawFrame, accelerated, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
