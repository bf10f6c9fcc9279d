#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/components.h"
#include "platform/audio/audio_device.h"
#include "platform/content/content_loader.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/random/random.h"
#include "platform/render/animator.h"
#include "platform/store/progress_store.h"
#include "platform/tween/tween_runner.h"
#include "story/setting.h"

/// The built content folder.
inline const std::filesystem::path kContent = ZHUXI_CONTENT_DIR;

/// The game's built content in a world with every game component, a memory store and the null
/// audio device; the log is collected.
class ContentWorld : public ::testing::Test {
protected:
    ContentWorld() {
        zhuxi::registerAllComponents(registry);
        log.addSink(sink);
        world.setSceneSource(&content);
        world.setService<platform::AudioDevice>(audio.get());
        world.setService<platform::AnimatorControllers>(&controllers);
        world.setTweens(&tweens);
        world.setService<platform::TweenRunner>(&tweens);
        zhuxi::Setting::before_scene.clear();
    }

    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const std::string& line : sink->lines()) {
            if (line.find("error:") != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }

    platform::ComponentRegistry registry;
    platform::Log log;
    std::shared_ptr<platform::MemoryLogSink> sink = std::make_shared<platform::MemoryLogSink>();
    platform::ProgressStore store{platform::makeMemoryStoreBackend()};
    platform::Random random;
    platform::ContentLoader content{kContent, registry};
    std::unique_ptr<platform::AudioDevice> audio = platform::makeNullAudioDevice({kContent, log});
    platform::AnimatorControllers controllers{kContent / "resources", log};
    platform::TweenRunner tweens;
    platform::World world{{registry, log, store, random}};
    platform::PhysicsWorld physics{world};
};
