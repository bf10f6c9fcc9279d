#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/components.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_fixture.h"
#include "platform/content/content_loader.h"
#include "platform/core/world.h"
#include "platform/input/input_source.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/random/random.h"
#include "platform/render/camera.h"
#include "platform/render/texture_cache.h"
#include "platform/store/progress_store.h"
#include "platform/tween/tween_runner.h"
#include "platform/ui/canvas.h"
#include "platform/ui/tap_router.h"

namespace zhuxi::test {

namespace fs = std::filesystem;

/// Input events handed to the world on its next poll.
class QueuedInput final : public platform::InputSource {
public:
    void push(platform::InputEvent e) { queued_.push_back(e); }
    void poll(double, std::vector<platform::InputEvent>& out) override {
        out.insert(out.end(), queued_.begin(), queued_.end());
        queued_.clear();
    }

private:
    std::vector<platform::InputEvent> queued_;
};

/// The real engine with the game's components, a content folder of its own (the templates of
/// tests/fixtures/game plus scenes a test writes), a memory store and the null audio device;
/// input through a queue, taps routed as in the game.
class GameTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    GameTest() {
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(fs::path(ZHUXI_SOURCE_DIR) / "tests/fixtures/game", root,
                 fs::copy_options::recursive);
        log.addSink(sink);
        world.setSceneSource(&content);
        world.setService<platform::AudioDevice>(audio.get());
        world.setTweens(&tweens);
        world.setService<platform::TweenRunner>(&tweens);
        world.setTaps(&taps);
        world.setInputSource(&input);
    }
    ~GameTest() override { fs::remove_all(root); }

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

    const fs::path root =
        fs::path(ZHUXI_TEST_BINARY_DIR) /
        ("game-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    platform::ComponentRegistry registry;
    platform::Log log;
    std::shared_ptr<platform::MemoryLogSink> sink = std::make_shared<platform::MemoryLogSink>();
    platform::ProgressStore store{platform::makeMemoryStoreBackend()};
    platform::Random random;
    platform::ContentLoader content{root, registry};
    std::unique_ptr<platform::AudioDevice> audio = platform::makeNullAudioDevice({root, log});
    platform::TweenRunner tweens;
    platform::TextureCache textures{root / "resources", log};
    platform::TapRouter taps{textures};
    QueuedInput input;
    platform::World world{{registry, log, store, random}};
    platform::PhysicsWorld physics{world};
};

}  // namespace zhuxi::test
