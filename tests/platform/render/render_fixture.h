#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/render/bitmap.h"
#include "platform/render/camera.h"
#include "platform/render/render_components.h"
#include "platform/render/texture_cache.h"
#include "platform/store/progress_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/tap_router.h"
#include "platform/ui/ui_components.h"
#include "support/queued_input.h"

namespace platform::render_test {

using test::QueuedInput;

/// A world with the render and UI components registered, a sprite cache over an empty folder
/// and queued input, taps routed as in the game; the screen is 1920x1080 unless a test says
/// otherwise.
class RenderFixture : public ::testing::Test {
protected:
    RenderFixture() {
        registerRenderComponents(registry);
        registerUiComponents(registry);
        log.addSink(sink);
        world.setService<TextureCache>(&textures);
        world.setInputSource(&input);
        world.setTaps(&taps);
    }

    SceneObject& makeCamera(float orthographicSize, Vec3 position = {0, 0, -10}) {
        SceneObject& o = world.createObject("Main Camera");
        o.setPosition(position);
        o.addComponent<Camera>().orthographicSize = orthographicSize;
        return o;
    }

    SceneObject& makeCanvas() {
        SceneObject& o = world.createObject("Canvas");
        o.addComponent<Canvas>();
        return o;
    }

    /// A UI object under `parent` with the given rect.
    SceneObject& makeUi(std::string name, SceneObject& parent, Vec2 anchorMin, Vec2 anchorMax,
                        Vec2 pivot, Vec2 anchoredPosition, Vec2 sizeDelta) {
        SceneObject& o = world.createObject(std::move(name), &parent);
        RectTransform& r = o.makeRect();
        r.anchorMin = anchorMin;
        r.anchorMax = anchorMax;
        r.pivot = pivot;
        r.sizeDelta = sizeDelta;
        r.anchoredPosition = anchoredPosition;
        return o;
    }

    bool logged(std::string_view fragment) const { return sink->contains(fragment); }

    ComponentRegistry registry;
    Log log;
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
    ProgressStore store{makeMemoryStoreBackend()};
    Random random{3};
    World world{WorldServices{registry, log, store, random}};
    TextureCache textures{std::filesystem::path(ZHUXI_TEST_BINARY_DIR) / "no-resources", log};
    QueuedInput input;
    TapRouter taps{textures};
};

/// A 64x32 test picture that shows its orientation: red left half, green right half, a white
/// band along the top and a blue square in the top left corner.
inline Bitmap arrowPicture() {
    Bitmap b(64, 32);
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            Rgba8 c = x < 32 ? Rgba8{230, 40, 40, 255} : Rgba8{40, 200, 60, 255};
            if (y < 6) {
                c = {255, 255, 255, 255};
            }
            if (x < 10 && y < 10) {
                c = {40, 60, 230, 255};
            }
            b.at(x, y) = c;
        }
    }
    return b;
}

/// Compares `got` with tests/fixtures/render/NAME.png within a tolerance, and writes it beside
/// the test binary as NAME.TEST.actual.png to look at. ZHUXI_UPDATE_REFERENCES=1 rewrites the
/// reference instead (look at it before keeping it).
inline void expectLooksLike(const Bitmap& got, const std::string& name, int reach = 1) {
    // Named by test too: tests run in parallel and two may compare with one reference.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::filesystem::path actual =
        std::filesystem::path(ZHUXI_TEST_BINARY_DIR) / (name + "." + test + ".actual.png");
    ASSERT_TRUE(savePng(got, actual));
    const std::filesystem::path reference =
        std::filesystem::path(ZHUXI_SOURCE_DIR) / "tests/fixtures/render" / (name + ".png");
    if (const char* update = std::getenv("ZHUXI_UPDATE_REFERENCES"); update && *update == '1') {
        ASSERT_TRUE(savePng(got, reference));
        GTEST_SKIP() << "reference rewritten: " << reference;
    }
    const std::optional<Bitmap> want = loadPng(reference);
    ASSERT_TRUE(want) << "missing reference " << reference;
    // Renderers and font versions differ by a few levels, and place edges up to a pixel apart;
    // a wrong picture differs by far more, over far more pixels.
    const BitmapDifference d = compareBitmaps(got, *want, 40, reach);
    EXPECT_LT(d.differingShare, 0.01) << name << ": see " << actual << " (largest difference "
                                      << d.largestChannelDifference << ")";
}

}  // namespace platform::render_test
