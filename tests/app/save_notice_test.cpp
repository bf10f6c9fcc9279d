#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/components.h"
#include "app/game_session.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/store/faulty_disk.h"
#include "platform/store/progress_store.h"
#include "platform/ui/graphic.h"
#include "playthrough/headless_game.h"

namespace zhuxi {
namespace {

constexpr float kFrame = 1.0f / 60;

// The notice's box, or none; found among the roots because it is inactive while hidden.
const platform::SceneObject* noticeBox(const platform::World& world) {
    for (const auto& root : world.roots()) {
        if (root->name() == "SaveNotice(Clone)") {
            return root->child(0);
        }
    }
    return nullptr;
}

std::string shownText(const platform::World& world) {
    const platform::SceneObject* box = noticeBox(world);
    if (box == nullptr || !box->activeInHierarchy()) {
        return "";
    }
    const auto* text = box->child(0)->getComponent<platform::UiText>();
    return text != nullptr ? text->text : "(no text)";
}

std::size_t linesWith(const test::HeadlessGame& game, std::string_view fragment) {
    const auto& lines = game.logLines->lines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
        return l.find(fragment) != std::string::npos;
    }));
}

TEST(SaveNotice, ShownOverEverySceneWhileSavesFailAndGoneOnceTheyWork) {
    platform::test::FaultyDisk disk({});
    test::HeadlessGame game("save-notice");
    ASSERT_TRUE(game.session) << game.messages.str();
    platform::World& world = game.session->world();
    const auto run = [&](double seconds) {
        for (int f = 0; f < seconds * 60; ++f) {
            game.session->step(kFrame);
        }
    };
    ASSERT_TRUE(world.loadSceneNow("Title"));
    run(0.5);
    ASSERT_NE(noticeBox(world), nullptr);
    EXPECT_EQ(shownText(world), "");

    disk.setFaults({.failAfterWrites = disk.writes()});
    world.store().setInt("StoryWay", 3);
    run(0.1);
    EXPECT_EQ(shownText(world), "目前無法儲存進度");
    ASSERT_TRUE(world.loadSceneNow("School"));
    run(5);
    EXPECT_EQ(shownText(world), "目前無法儲存進度") << "the notice survives the scene change";
    EXPECT_EQ(world.store().getInt("StoryWay"), 3) << "play goes on from memory";
    EXPECT_EQ(linesWith(game, "error: progress store"), 1u) << "the log says it once";

    disk.setFaults({});
    run(2.5);
    EXPECT_EQ(shownText(world), "") << "a retry saved it";
    EXPECT_EQ(linesWith(game, "saving works again"), 1u);
    EXPECT_TRUE(world.store().saving());
}

TEST(SaveNotice, ADamagedStoreThatWasReplacedIsToldOnceForAFewSeconds) {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(ZHUXI_TEST_BINARY_DIR) / "damaged-store-data";
    fs::remove_all(data);
    fs::create_directories(data);
    std::ofstream(data / "progress.db") << std::string(5000, 'z');
    const auto open = [&](platform::ComponentRegistry& registry, std::ostream& messages) {
        Options options;
        options.headless = true;
        options.dataDir = data;
        options.contentDir = ZHUXI_CONTENT_DIR;
        registerAllComponents(registry);
        return GameSession::open(options, registry, nullptr, messages,
                                 std::make_shared<platform::MemoryLogSink>());
    };
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "the start that found it" : "the next start");
        platform::ComponentRegistry registry;
        std::ostringstream messages;
        auto session = open(registry, messages);
        ASSERT_TRUE(session) << messages.str();
        platform::World& world = session->world();
        ASSERT_TRUE(world.loadSceneNow("Title"));
        session->step(kFrame);
        EXPECT_EQ(shownText(world), damaged ? "存檔損壞，已救回可讀的進度" : "");
        for (int f = 0; f < 7 * 60; ++f) {
            session->step(kFrame);
        }
        EXPECT_EQ(shownText(world), "") << "gone after a few seconds";
    }
}

}  // namespace
}  // namespace zhuxi
