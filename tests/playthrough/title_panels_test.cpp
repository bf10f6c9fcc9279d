// The title's real panels played by a committed input script: the music slider dragged with
// the pointer sets the stored volume, and a throw scrolls the achievements list until it rests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/store/progress_store.h"
#include "platform/ui/scroll_view.h"
#include "playthrough/headless_game.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

namespace fs = std::filesystem;

TEST(TitlePanels, ASliderDragSetsTheVolumeAndAThrowScrollsTheList) {
    HeadlessGame game("title-panels");
    ASSERT_TRUE(game.session) << game.messages.str();
    GameSession* session = game.session.get();
    platform::World& world = session->world();

    std::ifstream file(fs::path(ZHUXI_SOURCE_DIR) / "tests/fixtures/headless/title_panels.txt");
    std::ostringstream text;
    text << file.rdbuf();
    auto script = platform::parseInputScript(text.str());
    ASSERT_TRUE(script.ok());
    platform::ScriptedInput input(std::move(*script));
    world.setInputSource(&input);
    ASSERT_TRUE(world.loadSceneNow("Title"));

    int frame = 0;
    const auto playUntil = [&](double seconds) {
        for (; frame < seconds * 60; ++frame) {
            session->step(1.0f / 60);
        }
    };
    playUntil(15);  // the slider drag is over and the achievements list is open
    EXPECT_NEAR(session->store().getFloat(keys::kBgmVolume), 0.30f, 0.03f);
    platform::SceneObject* scroll = world.find("Scroll");
    auto* list = scroll ? scroll->getComponent<platform::ScrollRect>() : nullptr;
    ASSERT_TRUE(list && list->content);
    const float top = list->content->rect()->anchoredPosition.y;

    playUntil(18.5);  // thrown, then left to come to rest
    EXPECT_GT(list->content->rect()->anchoredPosition.y, top + 300) << "the list scrolled";
    EXPECT_NEAR(list->velocity().y, 0, 1) << "and came to rest";

    playUntil(20.5);
    EXPECT_EQ(world.find("Scroll"), nullptr) << "closed";
    EXPECT_EQ(game.errors(), "");
}

}  // namespace
}  // namespace zhuxi::test
