#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frontend/title.h"
#include "platform/core/world.h"
#include "platform/store/progress_store.h"
#include "playthrough/headless_game.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

// Plays from the title with a stored "Map": the scene the game resumes in.
TEST(StoredMap, ANameOfNoSceneStartsTheStoryInsteadOfKeepingThePlayerOnTheTitle) {
    const struct {
        std::string stored;
        const char* resumed;
        bool logged;
    } cases[] = {
        {"Street2", "Street2", false},         {"", "Story1", false},
        {"NoSuchScene", "Story1", true},       {"Title", "Story1", true},
        {"../scenes/Street2", "Story1", true}, {std::string(100000, 'x'), "Story1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.substr(0, 20));
        test::HeadlessGame game("stored-map");
        ASSERT_TRUE(game.session);
        platform::World& world = game.session->world();
        world.store().setString(keys::kMap, c.stored);
        ASSERT_TRUE(world.loadSceneNow("Title"));
        const auto run = [&](double seconds) {
            for (int f = 0; f < seconds * 60; ++f) {
                game.session->step(1.0f / 60);
            }
        };
        run(11.5);  // the play button shows after the opening
        Title* title = world.find("Main Camera")->getComponent<Title>();
        ASSERT_NE(title, nullptr);
        title->Play();
        run(1.5);
        EXPECT_EQ(world.activeSceneName(), c.resumed);
        const auto& lines = game.logLines->lines();
        const auto said = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("names no scene") != std::string::npos;
        });
        EXPECT_EQ(said, c.logged ? 1 : 0);
        for (const std::string& line : lines) {
            EXPECT_LT(line.size(), 300u) << "the stored name is cut in the log";
        }
    }
}

}  // namespace
}  // namespace zhuxi
