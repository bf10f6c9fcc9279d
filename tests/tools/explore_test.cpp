// The story explorer: its catalogue of authored lines, its path records, the coverage it
// measures, a bounded exploration of chapter one, and a soft lock it must catch.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/components.h"
#include "app/game_session.h"
#include "dialogue/player.h"
#include "explore/coverage.h"
#include "explore/explorer.h"
#include "explore/path_record.h"
#include "explore/story_lines.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"

namespace zhuxi::explore {
namespace {

namespace fs = std::filesystem;

// The StoryLines and Coverage tests state this folder's line indexes and totals outright, so
// editing the fixture means changing their numbers too.
const fs::path kFixture = fs::path(ZHUXI_SOURCE_DIR) / "tests/fixtures/explore";

// Turns the flags into the indexes of those set, so that {false, true, false, true} gives 1 and 3
// and a failed match prints line numbers.
std::vector<int> spokenOf(const AuthoredList& l) {
    std::vector<int> out;
    for (std::size_t i = 0; i < l.spoken.size(); ++i) {
        if (l.spoken[i]) {
            out.push_back(static_cast<int>(i));
        }
    }
    return out;
}

/// Shown lines no way through the list reaches.
std::vector<int> deadOf(const AuthoredList& l) {
    // The two flag vectors run in parallel, one entry per line of the list. A label that cannot be
    // reached is left out, since it is never shown anyway.
    std::vector<int> out;
    for (std::size_t i = 0; i < l.reachable.size(); ++i) {
        if (l.spoken[i] && !l.reachable[i]) {
            out.push_back(static_cast<int>(i));
        }
    }
    return out;
}

// Both names are needed, as one object can have several lists: Mom has "Talk" and "LoopTalk". The
// result refers into `lists`, which must outlive it, so a temporary must not be passed.
const AuthoredList& listOf(const std::vector<AuthoredList>& lists, const std::string& object,
                           const std::string& list) {
    const auto it = std::find_if(lists.begin(), lists.end(), [&](const AuthoredList& l) {
        return l.object == object && l.list == list;
    });
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so works only in void
    // functions.
    EXPECT_NE(it, lists.end()) << object << " " << list;
    return *it;
}

// Added to failing checks, so that a coverage mismatch names the lines concerned and not just two
// totals.
std::string unshownText(const Coverage& c) {
    std::ostringstream out;
    writeText(out, c, {});
    return out.str();
}

// Labels and targets are not shown lines; a line only a jump skips over is dead, and so is one
// after a move; groups give the steps their speakers stand at; a noLoop speaker has one list.
TEST(StoryLines, ReadsSpokenLinesChoicesStepsAndDeadLines) {
    std::string error;
    const std::vector<AuthoredList> lists = loadStoryLines(kFixture, error);
    ASSERT_EQ(error, "");
    // Mom's two lists, one for each of the two Olds, and the sign's.
    ASSERT_EQ(lists.size(), 5u);

    const AuthoredList& mom = listOf(lists, "People/0/Mom", "Talk");
    EXPECT_THAT(spokenOf(mom), ::testing::ElementsAre(1, 8, 9, 11));
    EXPECT_THAT(deadOf(mom), ::testing::ElementsAre(8));
    EXPECT_THAT(mom.choices, ::testing::ElementsAre(std::pair{2, 2}));
    EXPECT_EQ(mom.steps, (std::pair{0, 0}));
    EXPECT_EQ(mom.chapter, 1);

    const AuthoredList& again = listOf(lists, "People/0/Mom", "LoopTalk");
    EXPECT_THAT(spokenOf(again), ::testing::ElementsAre(1));

    const AuthoredList& old = listOf(lists, "People/5/Old", "Talk");
    // A group's number is the last step it serves, and it starts one past the group before: groups
    // 0, 5 and 10 give steps 0 to 0, 1 to 5 and 6 to 10.
    EXPECT_EQ(old.steps, (std::pair{1, 5}));
    EXPECT_EQ(old.chapter, 2) << "shown only after the first morning";
    EXPECT_EQ(listOf(lists, "People/10/Old", "Talk").steps, (std::pair{6, 10}));

    const AuthoredList& sign = listOf(lists, "Sign", "Instruct");
    EXPECT_THAT(spokenOf(sign), ::testing::ElementsAre(0, 2));
    EXPECT_THAT(deadOf(sign), ::testing::ElementsAre(2));
    // The sign stands in no numbered group, so it has no range of steps, yet its lines still count
    // for chapter one.
    EXPECT_FALSE(sign.steps.has_value());
    EXPECT_EQ(sign.chapter, 1);
}

TEST(PathRecord, FormatsAndParsesBack) {
    // The fields get different values where they can, so two that changed places would show. The
    // decisions hold spaces, brackets, colons and Chinese text, which must survive the
    // tab-separated form.
    PathRecord r;
    r.id = 12;
    r.parent = 3;
    r.decisions = {"step 0 Street2 People/0/Mom Talk[9]: 等一下再去", "step 0 Mpark1: quit"};
    r.end = "soft lock";
    r.detail = "nothing new for 180 s in Street2";
    r.scene = "Street2";
    r.playSeconds = 612.25;
    r.frames = 36735;
    r.achievements = {1, 4};
    r.dogs = {2, 3, 7};
    r.lines = {{"Street2", "People/0/Mom", "Talk", 1, 0, "Mom"},
               {"Street2", "People/0/Mom", "LoopTalk", 3, 4, "BoyF"}};
    r.choices = {{"Street2", "People/0/Mom", "Talk", 9, 2, 2}};
    r.recording = "/tmp/x/softlocks/path-12.input";
    const std::optional<PathRecord> back = parseRecord(formatRecord(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, r.id);
    EXPECT_EQ(back->parent, r.parent);
    EXPECT_EQ(back->decisions, r.decisions);
    EXPECT_EQ(back->end, r.end);
    EXPECT_EQ(back->detail, r.detail);
    EXPECT_EQ(back->scene, r.scene);
    EXPECT_DOUBLE_EQ(back->playSeconds, r.playSeconds);
    EXPECT_EQ(back->frames, r.frames);
    EXPECT_EQ(back->achievements, r.achievements);
    EXPECT_EQ(back->dogs, r.dogs);
    EXPECT_EQ(back->lines, r.lines);
    EXPECT_EQ(back->choices, r.choices);
    EXPECT_EQ(back->recording, r.recording);

    // Each text breaks one rule: no end line, an id that is not a number, a line index that is not
    // a number, no path line, and an unknown kind of line. The whole record is refused rather than
    // read in part.
    for (const char* broken : {"path\t1\t0\nscene\tX\n", "path\tone\t0\nend\tfinished\t\n",
                               "path\t1\t0\nend\tfinished\t\nline\tX\tY\tTalk\tfirst\t0\tMom\n",
                               "end\tfinished\t\n", "path\t1\t0\nend\tfinished\t\nmystery\n"}) {
        EXPECT_FALSE(parseRecord(broken)) << broken;
    }
}

// What one path showed against the fixture: the dead line is the content's fault, the rest
// is said to be out of the explored paths' reach, each with why.
TEST(Coverage, CountsShownLinesAndOptionsAndSaysWhyTheRestWasNotShown) {
    std::string error;
    const std::vector<AuthoredList> lists = loadStoryLines(kFixture, error);
    ASSERT_EQ(error, "");
    PathRecord p;
    p.end = "finished";
    p.lines = {{"Mpark1", "People/0/Mom", "Talk", 1, 0, "Mom"},
               {"Mpark1", "People/0/Mom", "Talk", 9, 0, "Mom"},
               {"Mpark1", "People/0/Mom", "Talk", 11, 0, "Mom"}};
    p.choices = {{"Mpark1", "People/0/Mom", "Talk", 2, 2, 1}};
    // The last argument is the highest chapter counted. With 1, Old's lists are left out and
    // chapter two has no entry at all; the call below passes 2.
    const Coverage c = measure(lists, {p}, 1);

    const SceneCoverage& park = c.scenes.at("Mpark1");
    EXPECT_EQ(park.linesShown, 3);
    EXPECT_EQ(park.linesAuthored, 7) << "Mom 4, her repeat 1, the sign 2; Old is chapter two";
    EXPECT_EQ(park.choicesReached, 1);
    EXPECT_EQ(park.optionsTaken, 1);
    EXPECT_EQ(park.optionsOffered, 2);
    EXPECT_EQ(c.chapters.at(1).linesShown, 3);
    EXPECT_EQ(c.chapters.count(2), 0u);
    EXPECT_EQ(c.ends.at("finished"), 1);
    EXPECT_TRUE(c.stuck.empty());

    struct Expected {
        std::string object;
        int index;
        bool contentError;
        std::string reason;
    };
    // Seven lines authored less three shown leaves these four. They come in the order of the lists
    // and their lines, which the loop relies on when it compares by position. Only lines that
    // cannot be reached count as content errors.
    const std::vector<Expected> expected = {
        {"People/0/Mom", 8, true, "no way through the list leads here"},
        {"People/0/Mom", 1, false, "talked to the speaker again"},
        {"Sign", 0, false, "never spoke"},
        {"Sign", 2, true, "no way through the list leads here"},
    };
    ASSERT_EQ(c.unshown.size(), expected.size()) << unshownText(c);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const UnshownLine& u = c.unshown[i];
        EXPECT_EQ(u.list->object, expected[i].object) << i;
        EXPECT_EQ(u.index, expected[i].index) << i;
        EXPECT_EQ(u.contentError, expected[i].contentError) << i;
        EXPECT_THAT(u.reason, ::testing::HasSubstr(expected[i].reason)) << i;
    }
    ASSERT_EQ(c.untaken.size(), 1u);
    EXPECT_EQ(c.untaken[0].index, 6) << "option 2's target line";
    EXPECT_THAT(c.untaken[0].reason, ::testing::HasSubstr("option 2 \"不要\""));

    // The evening's Old finds his keys marked by the afternoon's, who spoke.
    PathRecord evening;
    evening.end = "finished";
    evening.lines = {{"Mpark1", "People/5/Old", "Talk", 1, 5, "Old"}};
    // Chapter two has one line in each of Old's two lists. The path shows the one in group 5, so 1
    // of 2 is counted, and the reason given for group 10 must name that earlier speaker.
    const Coverage both = measure(lists, {p, evening}, 2);
    EXPECT_EQ(both.chapters.at(2).linesShown, 1);
    EXPECT_EQ(both.chapters.at(2).linesAuthored, 2);
    const auto later = std::find_if(both.unshown.begin(), both.unshown.end(), [](const auto& u) {
        return u.list->object == "People/10/Old";
    });
    ASSERT_NE(later, both.unshown.end()) << unshownText(both);
    EXPECT_THAT(later->reason, ::testing::HasSubstr("People/5/Old, spoke"));
    EXPECT_FALSE(later->contentError);

    std::ostringstream tsv;
    writeWarnings(tsv, c);
    EXPECT_THAT(tsv.str(), ::testing::StartsWith("scenes/Mpark1.json\tPeople/0/Mom\tTalk\t8\t"
                                                 "unreachable\t"));
}

ExploreOptions chapterOne(const std::string& name, const fs::path& content) {
    ExploreOptions o;
    o.contentDir = content;
    // Each test names its own work folder, because it reads back the records found there and must
    // not meet those of the other.
    o.workDir = fs::path(ZHUXI_TEST_BINARY_DIR) / name;
    o.jobs = 2;
    o.deviations = 0;
    o.chapterOne = true;
    return o;
}

// Every option, every puppy left or found, every exit off the way, a restart in every map
// scene: chapter one shows every line it authors and never gets stuck.
TEST(Explore, ChapterOneShowsEveryLineAndNeverGetsStuck) {
    const ExploreOptions options = chapterOne("explore-chapter-one", ZHUXI_CONTENT_DIR);
    std::string error;
    const std::vector<AuthoredList> lists = loadStoryLines(options.contentDir, error);
    ASSERT_EQ(error, "");
    const ExploreTotals totals = explore(options, error);
    ASSERT_EQ(error, "");
    // The records are read from disk, apart from the totals that explore returns, so a path that
    // ended without writing its record shows up as a difference in the counts.
    const std::vector<PathRecord> paths = readRecords(options.workDir);
    EXPECT_EQ(static_cast<int>(paths.size()), totals.paths) << "every path leaves its record";
    const Coverage c = measure(lists, paths, 1);
    const SceneCoverage& one = c.chapters.at(1);
    // Without a lower bound, content that failed to yield lines would pass the next check as 0 of
    // 0.
    EXPECT_GT(one.linesAuthored, 100);
    EXPECT_EQ(one.linesShown, one.linesAuthored) << unshownText(c);
    EXPECT_EQ(one.optionsTaken, one.optionsOffered) << unshownText(c);
    EXPECT_TRUE(c.stuck.empty()) << unshownText(c);
    // at() throws for an end that never occurred, so count() is asked first and the missing case
    // becomes 0, which fails as an ordinary check.
    EXPECT_GE(c.ends.count("finished") ? c.ends.at("finished") : 0, 2);
    RecordProperty("paths", totals.paths);
    RecordProperty("frames", static_cast<int>(totals.frames));
}

// Mom asks her question while the boy is the speaker: his panel opens without the options,
// nobody can answer, and the explorer must say so with a recording that plays into the same
// hang.
TEST(Explore, AChoiceOnTheBoysPanelIsCaughtAsASoftLockThatReplays) {
    const fs::path content = fs::path(ZHUXI_TEST_BINARY_DIR) / "explore-hang-content";
    // A folder left by an earlier run would still hold its links, and creating a link over an
    // existing one fails.
    fs::remove_all(content);
    fs::create_directories(content / "scenes");
    const fs::path built = ZHUXI_CONTENT_DIR;
    // The target is made absolute because a relative one would be resolved from the link's own
    // folder.
    fs::create_directory_symlink(fs::absolute(built / "resources"), content / "resources");
    for (const auto& scene : fs::directory_iterator(built / "scenes")) {
        // Street2 gets a file of its own further down: writing through a link would change the
        // built content that other tests use.
        if (scene.path().filename() != "Street2.json") {
            fs::create_symlink(fs::absolute(scene.path()),
                               content / "scenes" / scene.path().filename());
        }
    }
    std::stringstream street;
    street << std::ifstream(built / "scenes/Street2.json").rdbuf();
    std::string text = street.str();
    const std::string ask = "\"你去摘幾朵，綁成一束送給他吧？\"";
    const std::size_t at = text.find(ask);
    // If the line is ever reworded in the scene, the test stops here instead of exploring
    // unchanged content and finding no hang.
    ASSERT_NE(at, std::string::npos);
    // One whole JSON string, quotes included, takes the place of another, so the file stays valid
    // and the list keeps its length and the indexes of its later lines.
    text.replace(at, ask.size(), "\"*換人 Boy\"");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the explorer reads it.
    std::ofstream(content / "scenes/Street2.json") << text;

    ExploreOptions options = chapterOne("explore-hang", content);
    // Without branching there is a single path, so the one record asserted below must be the hang.
    // The shorter limit of 60 s lets it be declared stuck sooner.
    options.branching = false;
    options.stuckSeconds = 60;
    std::string error;
    explore(options, error);
    ASSERT_EQ(error, "");
    const std::vector<PathRecord> paths = readRecords(options.workDir);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].end, "soft lock");
    EXPECT_EQ(paths[0].scene, "Street2");
    ASSERT_FALSE(paths[0].recording.empty());

    std::stringstream recorded;
    recorded << std::ifstream(paths[0].recording).rdbuf();
    auto script = platform::parseInputScript(recorded.str());
    ASSERT_TRUE(script.ok());
    platform::ComponentRegistry registry;
    registerAllComponents(registry);
    Options o;
    o.headless = true;
    o.dataDir = fs::path(ZHUXI_TEST_BINARY_DIR) / "explore-hang-replay";
    // The replay must begin with an empty store. Progress kept from an earlier run could change
    // the scenes, and the recorded input would no longer fit them.
    fs::remove_all(*o.dataDir);
    o.contentDir = content;
    std::ostringstream messages;
    auto session = GameSession::open(o, registry, nullptr, messages);
    ASSERT_TRUE(session) << messages.str();
    platform::ScriptedInput input(std::move(*script));
    session->world().setInputSource(&input);
    ASSERT_TRUE(session->world().loadSceneNow("Title"));
    // The recording fits only if it is played as it was made, so the session runs for as many
    // frames as the path took, at 1/60 s each, and stops at the moment the path was given up.
    for (std::int64_t f = 0; f < paths[0].frames; ++f) {
        session->step(1.0f / 60);
    }
    EXPECT_EQ(session->world().activeSceneName(), "Street2");
    platform::SceneObject* boy = session->world().find("Player");
    ASSERT_TRUE(boy);
    EXPECT_GT(boy->getComponent<Player>()->talk_way, 0) << "still in Mom's conversation";
}

}  // namespace
}  // namespace zhuxi::explore
