// Every scene of the game's content loads through the real loader with every game component,
// and runs for 2 s without an error in the log, at each story step a player can be in. The map
// scenes' cameras never show past the edge of their background picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "content/content_world.h"
#include "exploration/map.h"
#include "platform/audio/audio_device.h"
#include "platform/content/content_loader.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/random/random.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/store/progress_store.h"
#include "platform/tween/tween_runner.h"
#include "story/progress_keys.h"
#include "story/setting.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> sceneNames() {
    platform::ComponentRegistry registry;
    return platform::ContentLoader(kContent, registry).sceneNames();
}

struct Case {
    std::string scene;
    int step;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.scene << " at step " << c.step;
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const std::string& scene : sceneNames()) {
        // The steps the story visits; the groups of every scene switch at these.
        for (int step : {0, 4, 5, 10, 11, 15}) {
            out.push_back({scene, step});
        }
    }
    return out;
}

class SceneRuns : public ContentWorld, public ::testing::WithParamInterface<Case> {};

TEST_P(SceneRuns, LoadsAndRunsWithoutErrors) {
    const Case& c = GetParam();
    store.setInt(zhuxi::keys::kStoryWay, c.step);
    ASSERT_TRUE(world.loadSceneNow(c.scene)) << c.scene;
    for (int frame = 0; frame < 120; ++frame) {
        world.step(1.0f / 60.0f);
        audio->update(world);
    }
    const std::vector<std::string> found = errors();
    std::string all;
    for (const std::string& line : found) {
        all += line + "\n";
    }
    EXPECT_TRUE(found.empty()) << c.scene << " at step " << c.step << ":\n" << all;
}

INSTANTIATE_TEST_SUITE_P(Content, SceneRuns, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.scene + "_step" + std::to_string(info.param.step);
                         });

/// Width and height of a PNG file from its header, or {0, 0} if it is not one.
std::array<std::uint32_t, 2> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    const std::array<unsigned char, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!in || !std::equal(signature.begin(), signature.end(), head.begin())) {
        return {0, 0};
    }
    auto word = [&](std::size_t at) {
        return std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 |
               std::uint32_t(head[at + 2]) << 8 | std::uint32_t(head[at + 3]);
    };
    return {word(16), word(20)};
}

struct MapCase {
    const char* scene;
    std::size_t entries;  // start-table entries the scene is entered by
};

void PrintTo(const MapCase& c, std::ostream* os) {
    *os << c.scene;
}

class MapCamera : public ContentWorld, public ::testing::WithParamInterface<MapCase> {};

// The camera is pushed a whole step before its bound is tested again, so it can stop up to one
// step past a bound it was inside of. A step at walking speed 2 is 7 / 30 units sideways and
// 1 / 30 up or down at full scale; the boy grows a little below his reference height.
constexpr float kPushX = 0.3f;
constexpr float kPushY = 0.05f;

// The view (orthographic size x 16:9) at every camera position the bounds allow, at every
// entrance and at the authored position stays on the background picture, and the boy starts on
// the picture and in view.
TEST_P(MapCamera, StaysOnTheBackgroundPicture) {
    const MapCase& c = GetParam();
    ASSERT_TRUE(world.loadSceneNow(c.scene)) << c.scene;
    platform::SceneObject* cameraObject = world.find("Main Camera");
    ASSERT_NE(cameraObject, nullptr);
    const auto* camera = cameraObject->getComponent<platform::Camera>();
    const auto* map = cameraObject->getComponent<zhuxi::Map>();
    platform::SceneObject* background = world.find("Background");
    ASSERT_TRUE(camera && map && background) << c.scene;
    const auto* sprite = background->getComponent<platform::SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    const auto [pixelsW, pixelsH] =
        pngSize(kContent / "resources" / (sprite->sprite.path + ".png"));
    ASSERT_GT(pixelsW, 0u) << sprite->sprite.path;

    const platform::Vec3 centre = background->position();
    const float pictureHalfW = float(pixelsW) / platform::kSpritePixelsPerUnit / 2;
    const float pictureHalfH = float(pixelsH) / platform::kSpritePixelsPerUnit / 2;
    const float viewHalfH = camera->orthographicSize;
    const float viewHalfW = viewHalfH * 16 / 9;
    const platform::Vec4 bounds = map->MapWorld;  // left, right, top, bottom
    constexpr float kSlack = 1e-3f;
    const float pushX = bounds.x < bounds.y ? kPushX : 0;  // equal bounds: the camera never moves
    const float pushY = bounds.w < bounds.z ? kPushY : 0;
    EXPECT_GE(bounds.x - pushX - viewHalfW, centre.x - pictureHalfW - kSlack) << "left bound";
    EXPECT_LE(bounds.y + pushX + viewHalfW, centre.x + pictureHalfW + kSlack) << "right bound";
    EXPECT_LE(bounds.z + pushY + viewHalfH, centre.y + pictureHalfH + kSlack) << "top bound";
    EXPECT_GE(bounds.w - pushY - viewHalfH, centre.y - pictureHalfH - kSlack) << "bottom bound";

    auto insideBounds = [&](platform::Vec2 at) {
        return at.x >= bounds.x - kSlack && at.x <= bounds.y + kSlack &&
               at.y >= bounds.w - kSlack && at.y <= bounds.z + kSlack;
    };
    const platform::Vec3 placed = cameraObject->position();
    EXPECT_TRUE(insideBounds({placed.x, placed.y}))
        << "camera placed at " << placed.x << ", " << placed.y;
    ASSERT_LE(c.entries, map->CameraStartPos.size());
    for (std::size_t i = 0; i < c.entries; ++i) {
        const platform::Vec2 cam = map->CameraStartPos[i];
        const platform::Vec3 boy = map->MapStartPos[i];
        EXPECT_TRUE(insideBounds(cam)) << "entry " << i << " camera " << cam.x << ", " << cam.y;
        EXPECT_LE(std::abs(boy.x - cam.x), viewHalfW - 0.5f)
            << "entry " << i << ": boy out of view";
        EXPECT_LE(std::abs(boy.y - cam.y), viewHalfH - 0.5f)
            << "entry " << i << ": boy out of view";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Content, MapCamera,
    ::testing::Values(MapCase{"Mpark1", 1}, MapCase{"Mpark2", 2}, MapCase{"Mpark3", 3},
                      MapCase{"Mpark4", 2}, MapCase{"Mpark5", 1}, MapCase{"Mpark6", 2},
                      MapCase{"School", 2}, MapCase{"Street2", 2}, MapCase{"Street3", 3},
                      MapCase{"Street4", 0}, MapCase{"Night1", 2}, MapCase{"Night2", 3},
                      MapCase{"Night3", 1}, MapCase{"Night4", 0}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.scene); });

// The loader must see the content at all, or the suite above would pass by running nothing.
TEST(ContentScenes, IncludeTheTitleAndTheFirstChapter) {
    const std::vector<std::string> names = sceneNames();
    for (const char* scene : {"Title", "Story1", "Mpark1", "School", "Street2"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), scene), names.end()) << scene;
    }
}

}  // namespace
