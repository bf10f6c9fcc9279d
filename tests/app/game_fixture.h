#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/components.h"
#include "platform/audio/audio_fixture.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "support/game_content_folder.h"
#include "support/test_world.h"

namespace zhuxi::test {

namespace fs = std::filesystem;

/// The test world over a content folder of its own (the fixture templates plus scenes and
/// sounds a test writes), with 1/60 s frames and taps as a finger makes them.
class GameTest : public ::testing::Test, protected GameContentFolder, protected TestWorld {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    GameTest()
        : GameContentFolder(
              fs::path(ZHUXI_TEST_BINARY_DIR) /
              ("game-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))),
          TestWorld(root) {}

    /// Call before anything is loaded: the registry is read when scenes are built.
    void registerGame() { registerAllComponents(registry); }

    void writeScene(const std::string& name, const std::string& json) {
        fs::create_directories(root / "scenes");
        std::ofstream(root / "scenes" / (name + ".json")) << json;
    }
    /// A silent-enough tone of `seconds`, at a low rate to keep fixtures small.
    void writeClip(const std::string& path, double seconds) {
        platform::audio_test::writeWav(root / "resources" / (path + ".wav"), seconds, 1000);
    }

    void step(double seconds) {
        for (long i = std::lround(seconds * 60); i > 0; --i) {
            world.step(kFrame);
            audio->update(world);
        }
    }

    /// A tap as a finger makes it: down at `at` (screen pixels, origin bottom left) in one frame,
    /// up there in the next.
    void tapAt(platform::Vec2 at) {
        input.push({platform::InputEvent::Kind::PointerDown, at});
        step(kFrame);
        input.push({platform::InputEvent::Kind::PointerUp, at});
        step(kFrame);
    }
    /// The centre of a UI element's rect on screen, as last laid out.
    static platform::Vec2 onScreen(const platform::SceneObject& ui) {
        const platform::FloatRect r = platform::localRect(ui);
        const platform::Vec3 c = ui.localToWorld().apply({r.x + r.w / 2, r.y + r.h / 2, 0});
        return {c.x, c.y};
    }
    /// Where a scene object's position shows through "Main Camera".
    platform::Vec2 onScreenThroughCamera(const platform::SceneObject& o) const {
        const platform::Vec3 p = o.position();
        return platform::mainCamera(world)->worldToScreen({p.x, p.y}, world.screenSize());
    }
};

}  // namespace zhuxi::test
