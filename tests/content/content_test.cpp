// Every scene of the game's content loads through the real loader with every game component,
// and runs for 2 s without an error in the log, at each story step a player can be in.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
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
#include "story/progress_keys.h"
#include "story/setting.h"

namespace {

namespace fs = std::filesystem;

const fs::path kContent = ZHUXI_CONTENT_DIR;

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

class SceneRuns : public ::testing::TestWithParam<Case> {
protected:
    SceneRuns() {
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

// The loader must see the content at all, or the suite above would pass by running nothing.
TEST(ContentScenes, IncludeTheTitleAndTheFirstChapter) {
    const std::vector<std::string> names = sceneNames();
    for (const char* scene : {"Title", "Story1", "Mpark1", "School", "Street2"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), scene), names.end()) << scene;
    }
}

}  // namespace
