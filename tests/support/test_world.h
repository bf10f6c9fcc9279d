#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/content/content_loader.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/random/random.h"
#include "platform/render/animator.h"
#include "platform/render/texture_cache.h"
#include "platform/store/progress_store.h"
#include "platform/tween/tween_runner.h"
#include "platform/ui/tap_router.h"
#include "support/queued_input.h"

namespace zhuxi::test {

using platform::test::QueuedInput;

/// What reached a store's backend: the keys of each write in order, and the rows it holds.
struct SavedStore {
    std::vector<std::vector<std::string>> writes;
    std::map<std::string, platform::StoreValue, std::less<>> rows;
};

/// Keeps what it is given in `saved`.
class RecordingStoreBackend final : public platform::StoreBackend {
public:
    explicit RecordingStoreBackend(SavedStore& saved) : saved_(saved) {}
    std::map<std::string, platform::StoreValue, std::less<>> loadAll() override {
        return saved_.rows;
    }
    bool write(const std::vector<platform::StoreRow>& rows) override {
        std::vector<std::string>& keys = saved_.writes.emplace_back();
        for (const platform::StoreRow& row : rows) {
            keys.emplace_back(row.key);
            saved_.rows.insert_or_assign(std::string(row.key), *row.value);
        }
        return true;
    }

private:
    SavedStore& saved_;
};

/// The real engine over the content folder `contentRoot`, as the game's tests run it: the log
/// collected, a store kept in memory (`saved`), the null audio device, animator controllers and
/// textures from the folder's resources, input through a queue and taps routed as in the game.
/// Components are registered by the user, before anything is loaded.
struct TestWorld {
    explicit TestWorld(const std::filesystem::path& contentRoot)
        : content(contentRoot, registry),
          audio(platform::makeNullAudioDevice({contentRoot, log})),
          controllers(contentRoot / "resources", log),
          textures(contentRoot / "resources", log) {
        log.addSink(sink);
        world.setSceneSource(&content);
        world.setService<platform::AudioDevice>(audio.get());
        world.setService<platform::AnimatorControllers>(&controllers);
        world.setTweens(&tweens);
        world.setService<platform::TweenRunner>(&tweens);
        world.setTaps(&taps);
        world.setInputSource(&input);
    }

    platform::ComponentRegistry registry;
    platform::Log log;
    std::shared_ptr<platform::MemoryLogSink> sink = std::make_shared<platform::MemoryLogSink>();
    SavedStore saved;
    platform::ProgressStore store{std::make_unique<RecordingStoreBackend>(saved)};
    platform::Random random;
    platform::ContentLoader content;
    std::unique_ptr<platform::AudioDevice> audio;
    platform::AnimatorControllers controllers;
    platform::TweenRunner tweens;
    platform::TextureCache textures;
    platform::TapRouter taps{textures};
    QueuedInput input;
    platform::World world{{registry, log, store, random}};
    platform::PhysicsWorld physics{world};
};

}  // namespace zhuxi::test
