// Chapter one played through from the title by a bot that only gives input: the stick, taps on
// speakers and options, taps on the lilies and swipes for the bouquet.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/components.h"
#include "app/game_session.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/input/input_source.h"
#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "playthrough/headless_game.h"
#include "playthrough/play_bot.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

namespace fs = std::filesystem;

std::string diaryOf(const PlayBot& bot) {
    std::string diary;
    for (const std::string& line : bot.diary()) {
        diary += line + "\n";
    }
    return diary;
}

TEST(Playthrough, ChapterOneFromTheTitleToTheFinishedBouquet) {
    HeadlessGame game("chapter-one");
    ASSERT_TRUE(game.session) << game.messages.str();
    platform::World& world = game.session->world();
    PlayBot bot(world, *world.service<platform::TextureCache>(), chapterOnePlan());
    world.setInputSource(&bot);
    // Kept beside the test: the same run as timed input, to replay with `zhuxi --input`.
    std::ostringstream recording;
    platform::InputRecorder recorder(recording);
    world.setInputObserver(
        [&recorder](double time, const platform::InputEvent& e) { recorder.record(time, e); });

    ASSERT_TRUE(world.loadSceneNow("Title"));
    constexpr int kLimit = 20 * 60 * 60;  // twenty minutes of play
    int frame = 0;
    for (; frame < kLimit && !chapterOneDone(world); ++frame) {
        game.session->step(1.0f / 60);
    }
    ASSERT_LT(frame, kLimit) << "the chapter did not end; the bot's diary:\n" << diaryOf(bot);

    platform::ProgressStore& store = game.session->store();
    EXPECT_EQ(store.getInt(keys::kStoryWay), 4);
    EXPECT_EQ(store.getString(keys::kMap), "Street2");
    EXPECT_EQ(store.getInt(keys::kFlower), 9);
    EXPECT_EQ(store.getInt(keys::achievement(1)), 1) << "the teacher's quiz";
    EXPECT_EQ(store.getInt(keys::achievement(2)), 1) << "A-Pang in the pond";
    for (int dog = 1; dog <= 5; ++dog) {
        EXPECT_EQ(store.getInt(keys::dog(dog)), 1) << "puppy " << dog;
    }
    EXPECT_EQ(store.getInt(keys::kMoreHp1), 1) << "the incense burner";
    EXPECT_EQ(store.getInt(keys::kSayNo), 1) << "no to the sour candy";
    EXPECT_EQ(game.errors(), "");
    RecordProperty("frames", frame);
    std::ofstream(fs::path(ZHUXI_TEST_BINARY_DIR) / "chapter_one.input") << recording.str();

    // The game is deterministic: the recorded input alone plays the same chapter again.
    HeadlessGame replay("chapter-one-replay");
    ASSERT_TRUE(replay.session) << replay.messages.str();
    auto script = platform::parseInputScript(recording.str());
    ASSERT_TRUE(script.ok());
    platform::ScriptedInput input(std::move(*script));
    replay.session->world().setInputSource(&input);
    ASSERT_TRUE(replay.session->world().loadSceneNow("Title"));
    for (int f = 0; f < frame; ++f) {
        replay.session->step(1.0f / 60);
    }
    EXPECT_TRUE(input.finished());
    EXPECT_EQ(replay.session->store().rows(), store.rows());
}

/// The bot's input on its way to the game as a window's pointer may bring it: collected for
/// `every` frames and handed over at once (a slow machine), or lost during the first bouquet.
class HinderedPointer : public platform::InputSource {
public:
    HinderedPointer(PlayBot& bot, platform::World& world, int every, bool loseFirstBouquet)
        : bot_(bot), world_(world), every_(every), loseFirstBouquet_(loseFirstBouquet) {}

    void poll(double time, std::vector<platform::InputEvent>& out) override {
        const bool bouquet = world_.activeSceneName() == "MakeFlower";
        bouquets_ += bouquet && !inBouquet_;
        inBouquet_ = bouquet;
        const std::size_t before = held_.size();
        bot_.poll(time, held_);
        if (loseFirstBouquet_ && bouquet && bouquets_ == 1) {
            held_.resize(before);
        }
        if (++frames_ % every_ == 0) {
            out.insert(out.end(), held_.begin(), held_.end());
            held_.clear();
        }
    }

private:
    PlayBot& bot_;
    platform::World& world_;
    int every_;
    bool loseFirstBouquet_;
    int frames_ = 0;
    int bouquets_ = 0;
    bool inBouquet_ = false;
    std::vector<platform::InputEvent> held_;
};

TEST(Playthrough, ChapterOneEndsThroughASlowOrLossyPointer) {
    const struct {
        const char* name;
        int every;
        bool loseFirstBouquet;
    } cases[] = {
        // Three frames late at most, a swipe's press, drag and release would arrive together.
        {"laggy", 3, false},
        // The clock runs out: back home, Mom sends the boy for the lilies again.
        {"first-bouquet-lost", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessGame game(std::string("chapter-one-") + c.name);
        ASSERT_TRUE(game.session) << game.messages.str();
        platform::World& world = game.session->world();
        PlayBot bot(world, *world.service<platform::TextureCache>(), chapterOnePlan());
        HinderedPointer pointer(bot, world, c.every, c.loseFirstBouquet);
        world.setInputSource(&pointer);
        ASSERT_TRUE(world.loadSceneNow("Title"));
        constexpr int kLimit = 20 * 60 * 60;
        int frame = 0;
        for (; frame < kLimit && !chapterOneDone(world); ++frame) {
            game.session->step(1.0f / 60);
        }
        const std::string diary = diaryOf(bot);
        ASSERT_LT(frame, kLimit) << "the chapter did not end; the bot's diary:\n" << diary;
        EXPECT_EQ(game.session->store().getInt(keys::kFlower), 9);
        EXPECT_NE(diary.find("bouquet made"), std::string::npos) << diary;
        EXPECT_EQ(diary.find("bouquet failed") != std::string::npos, c.loseFirstBouquet) << diary;
    }
}

TEST(Playthrough, TheWholeStoryEarnsEveryAchievementAndEndsOnTheTitle) {
    HeadlessGame game("whole-game");
    ASSERT_TRUE(game.session) << game.messages.str();
    platform::World& world = game.session->world();
    PlayBot bot(world, *world.service<platform::TextureCache>(), wholeGamePlan());
    world.setInputSource(&bot);
    ASSERT_TRUE(world.loadSceneNow("Title"));
    constexpr int kLimit = 45 * 60 * 60;
    int frame = 0;
    for (; frame < kLimit && !gameFinished(world); ++frame) {
        game.session->step(1.0f / 60);
    }
    ASSERT_LT(frame, kLimit) << "the story did not end; the bot's diary:\n" << diaryOf(bot);

    platform::ProgressStore& store = game.session->store();
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(store.getInt(keys::achievement(n)), 1) << "achievement " << n << "\n"
                                                         << diaryOf(bot);
    }
    // The epilogue reset the story for a new game and kept the achievements.
    EXPECT_EQ(store.getInt(keys::kStoryWay), 0);
    EXPECT_EQ(store.getString(keys::kMap), "");
    EXPECT_EQ(game.errors(), "");
    RecordProperty("frames", frame);
}

}  // namespace
}  // namespace zhuxi::test
