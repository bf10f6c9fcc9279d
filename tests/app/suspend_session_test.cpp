#include <gtest/gtest.h>

#include <filesystem>

#include "platform/audio/audio_device.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "playthrough/headless_game.h"

namespace zhuxi {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60;

double musicPosition(platform::World& world) {
    for (const platform::VoiceInfo& v : world.service<platform::AudioDevice>()->voices()) {
        if (v.group == platform::AudioGroup::Bgm) {
            return v.position;
        }
    }
    ADD_FAILURE() << "no music is playing";
    return -1;
}

std::uintmax_t journalSize(const fs::path& data) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(data / "progress.db-wal", ec);
    return ec ? 0 : size;
}

// The real session on the title, its music playing, sent to the background and back by the
// events a window gives.
TEST(SuspendSession, TheBackgroundStopsTimeAndMusicAndFoldsTheStoreToDisk) {
    test::HeadlessGame game("suspend-session");
    ASSERT_TRUE(game.session);
    auto parsed = platform::parseInputScript("2 suspend\n5 resume\n");
    ASSERT_TRUE(parsed.ok());
    platform::ScriptedInput input(std::move(*parsed));
    platform::World& world = game.session->world();
    world.setInputSource(&input);
    ASSERT_TRUE(world.loadSceneNow("Title"));
    const auto run = [&](double untilRunTime) {
        while (world.runTime() + 1e-9 < untilRunTime) {
            game.session->step(kFrame);
        }
    };
    const fs::path data = fs::path(ZHUXI_TEST_BINARY_DIR) / "suspend-session-data";

    run(1.9);
    game.session->store().setInt("Probe", 1);
    EXPECT_GT(journalSize(data), 0u) << "a set is committed to the journal";
    const double heard = musicPosition(world);
    EXPECT_GT(heard, 1.0);
    auto* audio = world.service<platform::AudioDevice>();
    EXPECT_FALSE(audio->paused());

    run(2.05);
    ASSERT_TRUE(world.suspended());
    EXPECT_TRUE(audio->paused());
    EXPECT_EQ(journalSize(data), 0u) << "the journal is folded into the file";
    const double stoodAt = world.time().time;
    const double musicStoodAt = musicPosition(world);

    run(4.95);
    EXPECT_EQ(world.time().time, stoodAt);
    EXPECT_DOUBLE_EQ(musicPosition(world), musicStoodAt);

    run(5.05);
    EXPECT_FALSE(world.suspended());
    EXPECT_FALSE(audio->paused());
    run(6.05);
    // Exactly the three seconds away are missing from the game's time and the music.
    EXPECT_NEAR(world.runTime() - world.time().time, 3.0, 1e-4);
    EXPECT_NEAR(musicPosition(world) - musicStoodAt, world.time().time - stoodAt, 1e-4);
    EXPECT_EQ(game.session->store().getInt("Probe"), 1);
    EXPECT_EQ(game.errors(), "");
}

}  // namespace
}  // namespace zhuxi
