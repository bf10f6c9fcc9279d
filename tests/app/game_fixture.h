#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/components.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_fixture.h"
#include "platform/content/content_loader.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/random/random.h"
#include "platform/render/texture_cache.h"
#include "platform/store/progress_store.h"
#include "platform/tween/tween_runner.h"
#include "platform/ui/tap_router.h"

namespace zhuxi::test {

namespace fs = std::filesystem;

/// The real engine with the game's components, a content folder of its own (the templates of
/// tests/fixtures/game plus scenes a test writes), a memory store and the null audio device.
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
    platform::World world{{registry, log, store, random}};
    platform::PhysicsWorld physics{world};
};

}  // namespace zhuxi::test
