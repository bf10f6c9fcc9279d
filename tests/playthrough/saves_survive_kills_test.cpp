// The progress of a whole story survives the program being killed at any moment, on a data
// folder as small as a full phone leaves, and each reset is all or nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/log/log.h"
#include "platform/store/child_guard.h"
#include "platform/store/faulty_disk.h"
#include "platform/store/progress_store.h"
#include "playthrough/headless_game.h"
#include "playthrough/play_bot.h"
#include "story/progress_keys.h"
#include "story/setting.h"

namespace zhuxi::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::map<std::string, platform::StoreValue, std::less<>>;

// Two tests fork a child that plays on a FaultyDisk, then open the database files it left and
// compare their rows with what they should hold. In the first, the child sends frame numbers down
// a pipe and logs row changes to a file, while the parent stops it now and then and copies its
// files; the copies are judged once the child has been killed. In the second, the child is ended
// after the nth write of a reset, with n growing from 1 until the stored rows show the reset done.
constexpr std::uint64_t kSmallDisk = 384 * 1024;
// 162,000 steps of 1/60 s, which is 45 minutes of play.
constexpr int kFrameLimit = 45 * 60 * 60;

// The parent finds a child's store through this path alone, so the suffix must match the folder
// that HeadlessGame uses for the same name.
fs::path dataOf(const std::string& name) {
    return fs::path(ZHUXI_TEST_BINARY_DIR) / (name + "-data");
}

// The JSON type follows the type held in the variant. A float of 1 is dumped as 1.0, so
// rowsByFrame reads it back as a float and not as an integer.
nlohmann::json toJson(const platform::StoreValue& value) {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

// The child: the whole story on a small disk, each frame's changed rows appended to `changes`
// and the frame number then sent down `reports`. At the end it reports -1 and waits to be
// killed: it never closes its store.
[[noreturn]] void playWholeStory(const std::string& name, const fs::path& changes, int reports) {
    // Comes before the game so that the limit already holds when the store is opened.
    const platform::test::FaultyDisk disk({.capacity = kSmallDisk});
    HeadlessGame game(name);
    std::ofstream out(changes);
    if (!game.session) {
        // _exit skips the destructors and exit handlers copied from the test runner. The parent
        // then reads the end of the pipe without having seen -1 and fails the test.
        _exit(2);
    }
    platform::World& world = game.session->world();
    PlayBot bot(world, *world.service<platform::TextureCache>(), wholeGamePlan());
    world.setInputSource(&bot);
    // Kept beside the test: the whole story as timed input, to replay with `zhuxi --input`.
    std::ofstream recording(fs::path(ZHUXI_TEST_BINARY_DIR) / "whole_story.input");
    platform::InputRecorder recorder(recording);
    world.setInputObserver(
        [&recorder](double time, const platform::InputEvent& e) { recorder.record(time, e); });
    if (!world.loadSceneNow("Title")) {
        _exit(2);
    }
    // A copy, since the store's own rows change with the next step.
    Rows before = game.session->store().rows();
    for (std::int32_t frame = 0; frame < kFrameLimit && !gameFinished(world); ++frame) {
        game.session->step(1.0f / 60);
        const Rows& now = game.session->store().rows();
        if (now != before) {
            nlohmann::json changed = nlohmann::json::object();
            for (const auto& [key, value] : now) {
                const auto old = before.find(key);
                // Only new keys and changed values are logged; rowsByFrame adds them up again.
                if (old == before.end() || old->second != value) {
                    changed[key] = toJson(value);
                }
            }
            // Flushed on every line because the child ends by SIGKILL, which would lose whatever
            // the stream still buffers.
            out << nlohmann::json{{"frame", frame}, {"rows", changed}}.dump() << "\n" << std::flush;
            before = now;
        }
        // Sent only after the step has returned, so a reported frame is a finished one. A number
        // this small goes into the pipe whole, never in part.
        if (write(reports, &frame, sizeof frame) != sizeof frame) {
            _exit(2);
        }
    }
    // The stream is never destroyed, so its last lines must be pushed out here.
    recording.flush();
    // This last line has no "frame" key, which is how rowsByFrame tells the summary from the
    // changes.
    out << nlohmann::json{{"errors", game.errors()}, {"refused", disk.refusedForSpace()}}.dump()
        << "\n"
        << std::flush;
    // Frames count from 0, so -1 cannot be mistaken for one.
    const std::int32_t done = -1;
    if (write(reports, &done, sizeof done) != sizeof done) {
        _exit(2);
    }
    // Returning would let the forked copy run on into the parent's half of the test.
    for (;;) {
        pause();
    }
}

// What the program's files hold at one moment, and the last frame it had finished then.
struct Snapshot {
    std::int32_t frame;
    fs::path dir;
};

// The child must be stopped or dead during the copy, or the two files could come from different
// moments. The journal may not exist. SQLite's shared-memory file is left out because it is
// rebuilt from the journal.
Snapshot takeSnapshot(const fs::path& data, const fs::path& dir, std::int32_t frame) {
    fs::create_directories(dir);
    for (const char* file : {"progress.db", "progress.db-wal"}) {
        if (fs::exists(data / file)) {
            fs::copy_file(data / file, dir / file, fs::copy_options::overwrite_existing);
        }
    }
    return {frame, dir};
}

// The rows after each frame, from the child's record of changes.
std::map<std::int32_t, Rows> rowsByFrame(const fs::path& changes, nlohmann::json& summary) {
    std::map<std::int32_t, Rows> states;
    Rows rows;
    std::ifstream in(changes);
    for (std::string line; std::getline(in, line);) {
        const auto entry = nlohmann::json::parse(line);
        if (!entry.contains("frame")) {
            summary = entry;
            continue;
        }
        for (const auto& [key, value] : entry["rows"].items()) {
            if (value.is_string()) {
                rows[key] = value.get<std::string>();
            } else if (value.is_number_integer()) {
                rows[key] = value.get<std::int32_t>();
            } else {
                // JSON has no NaN and the dump writes it as null, so null is turned back into NaN.
                rows[key] =
                    value.is_null() ? std::numeric_limits<float>::quiet_NaN() : value.get<float>();
            }
        }
        states[entry["frame"].get<std::int32_t>()] = rows;
    }
    return states;
}

// Finds the latest state at or before `frame`. With states at 10 and 25, frame 24 gives the state
// of 10, frame 25 its own, and frame 9 the empty rows, which are static because a reference is
// returned.
const Rows& rowsAt(const std::map<std::int32_t, Rows>& states, std::int32_t frame) {
    static const Rows none;
    const auto after = states.upper_bound(frame);
    return after == states.begin() ? none : std::prev(after)->second;
}

// Every key holds what it held after `frame` or after the frame that followed (the one the
// kill cut short): nothing finished is lost and nothing appears that was never set.
std::string lossesOf(const Rows& stored, const Rows& finished, const Rows& next) {
    std::string losses;
    std::set<std::string, std::less<>> keys;
    // Keys from all three sides, so that a row missing from the store is noticed as well as one
    // that should not be there.
    for (const Rows* rows : {&stored, &finished, &next}) {
        for (const auto& [key, value] : *rows) {
            keys.insert(key);
        }
    }
    const auto at = [](const Rows& rows, const std::string& key) {
        const auto found = rows.find(key);
        // Absence is compared like a value, so a missing row passes only if it was also missing
        // after one of the two frames.
        return found == rows.end() ? nlohmann::json("(none)") : toJson(found->second);
    };
    for (const std::string& key : keys) {
        const auto value = at(stored, key);
        // Judged key by key: if a value was 2 after the finished frame and 3 after the next, a
        // stored 2 or 3 passes, while 1 or no row is a loss.
        if (value != at(finished, key) && value != at(next, key)) {
            losses += key + ": stored " + value.dump() + ", finished " + at(finished, key).dump() +
                      ", next " + at(next, key).dump() + "\n";
        }
    }
    return losses;
}

TEST(SavesSurviveKills, TheWholeStoryKilledAtRandomMomentsOnASmallDiskLosesNothing) {
    const std::string name = "killed-story";
    const fs::path data = dataOf(name);
    const fs::path work = fs::path(ZHUXI_TEST_BINARY_DIR) / "killed-story-snapshots";
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path changes = work / "changes.jsonl";

    const unsigned seed = std::random_device{}();
    // Printed on failure so the same targets can be drawn again; where in a frame each stop falls
    // still depends on the machine's timing.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The story is some 50,000 frames long; a kill is a moment within a frame.
    std::vector<std::int32_t> targets(30);
    std::uniform_int_distribution<std::int32_t> anyFrame(0, 50000);
    for (auto& t : targets) {
        t = anyFrame(random);
    }
    // The loop below waits for one target at a time, so they must come in rising order.
    std::sort(targets.begin(), targets.end());

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    platform::test::ChildGuard child{fork()};
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        close(fds[0]);
        playWholeStory(name, changes, fds[1]);
    }
    // While the parent held a writing end, read would never see the pipe close, and a child that
    // died early would hang the test.
    close(fds[1]);

    // A stopped program's files are what a kill at that moment leaves: every write before
    // it is in them, none after. Each stop is one kill; the last is a real SIGKILL.
    std::vector<Snapshot> snapshots;
    std::uniform_int_distribution<int> spin(0, 400);
    std::int32_t reported = 0, next = 0;
    std::size_t target = 0;
    // Takes every number the child sent before it stopped. The parent may have read only frame 100
    // when the child had finished 140, and files from frame 140 must not be judged by the rows of
    // 100. The reads must not block here, as a stopped child sends nothing more; the old flags
    // come back for the main loop, which does wait.
    const auto drain = [&] {
        const int flags = fcntl(fds[0], F_GETFL);
        fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
        while (read(fds[0], &next, sizeof next) == sizeof next) {
            reported = next;
        }
        fcntl(fds[0], F_SETFL, flags);
    };
    while (reported != -1 && read(fds[0], &next, sizeof next) == sizeof next) {
        reported = next;
        if (target < targets.size() && reported >= targets[target]) {
            usleep(static_cast<useconds_t>(spin(random)));  // somewhere inside a later frame
            ASSERT_EQ(kill(child.pid, SIGSTOP), 0);
            int status = 0;
            // The signal takes effect some time after kill returns; WUNTRACED waits until the
            // child has really stopped.
            ASSERT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
            drain();
            // If the story ended meanwhile there is no frame to judge by; the final snapshot
            // covers that state.
            if (reported != -1) {
                snapshots.push_back(takeSnapshot(data, work / std::to_string(target), reported));
            }
            ASSERT_EQ(kill(child.pid, SIGCONT), 0);
            ++target;
        }
    }
    ASSERT_EQ(reported, -1) << "the child did not finish the story";
    ASSERT_EQ(kill(child.pid, SIGKILL), 0);
    ASSERT_EQ(waitpid(child.pid, nullptr, 0), child.pid);
    // The child has been reaped, so its pid no longer belongs to this test.
    child.pid = 0;
    close(fds[0]);

    nlohmann::json summary;
    const auto states = rowsByFrame(changes, summary);
    ASSERT_FALSE(states.empty());
    // The last frame that changed a row. The state after it is also the state for the frame that
    // follows, so the final snapshot has to match exactly.
    const std::int32_t last = states.rbegin()->first;
    snapshots.push_back(takeSnapshot(data, work / "end", last));
    EXPECT_EQ(summary["errors"], "") << "saves failed on a " << kSmallDisk << "-byte disk";
    EXPECT_EQ(summary["refused"], 0);

    // The journal stays small however the story went, and the end is all in the file.
    const auto journal = fs::exists(data / "progress.db-wal")
                             ? fs::file_size(data / "progress.db-wal")
                             : std::uintmax_t{0};
    EXPECT_LE(journal, 20u * 4120u);
    RecordProperty("journal_bytes", std::to_string(journal));
    RecordProperty("file_bytes", std::to_string(fs::file_size(data / "progress.db")));
    RecordProperty("kills", std::to_string(snapshots.size()));

    // At most 31 are possible: 30 targets and the end. Targets the story never reached take no
    // snapshot.
    ASSERT_GE(snapshots.size(), 20u);
    for (const Snapshot& s : snapshots) {
        SCOPED_TRACE("killed after frame " + std::to_string(s.frame));
        platform::Log log;
        auto sink = std::make_shared<platform::MemoryLogSink>();
        log.addSink(sink);
        const platform::ProgressStore stored(
            platform::openSqliteStoreBackend(s.dir / "progress.db", log));
        // Opening the copy must log nothing. The message is evaluated only on failure, so front()
        // is not called on an empty list.
        EXPECT_TRUE(sink->lines().empty()) << sink->lines().front();
        EXPECT_EQ(lossesOf(stored.rows(), rowsAt(states, s.frame), rowsAt(states, s.frame + 1)),
                  "");
    }
}

// Keys of a played game the resets change: the first each writes, some in between, the last.
// Only the full reset clears the achievements and dogs.
const std::vector<std::string>& resetKeys(bool full) {
    static const std::vector<std::string> progress = {std::string(keys::kMoreHp1),
                                                      keys::met("Leader"),
                                                      std::string(keys::kStoryWay),
                                                      std::string(keys::kFlower),
                                                      "MomStreet24Talk",
                                                      "UncleNight310Talk",
                                                      keys::talk("StartTalk", "Mpark1", 0),
                                                      keys::talk("StartTalk", "Night3", 10),
                                                      keys::gone("OldSister", "Street3")};
    static const std::vector<std::string> all = [] {
        // The local `keys` does not hide the namespace, because a name before :: is looked up only
        // among namespaces and types.
        std::vector<std::string> keys = {keys::achievement(1), keys::dog(7)};
        keys.insert(keys.end(), progress.begin(), progress.end());
        return keys;
    }();
    return full ? all : progress;
}

// Sets the keys of the full reset even when the progress reset is tested, so that the test can see
// the achievements stay.
void playedGame(platform::ProgressStore& store) {
    const platform::ProgressStore::Transaction played(store);
    for (const std::string& key : resetKeys(true)) {
        store.setInt(key, 1);
    }
    store.setString(keys::kMap, "Street3");
}

enum class Outcome { Played, Reset, Mixed };

// Counts each key and the map as played or reset. A missing row or any other value counts as
// reset, so clearing to 0 and deleting are the same here. The progress reset has 10 such items: 10
// played is Played, 10 reset is Reset, and 4 against 6 is Mixed.
Outcome outcomeOf(const Rows& rows, bool full) {
    int played = 0, reset = 0;
    const auto count = [&](bool isPlayed) { ++(isPlayed ? played : reset); };
    for (const std::string& key : resetKeys(full)) {
        const auto found = rows.find(key);
        count(found != rows.end() && found->second == platform::StoreValue(std::int32_t{1}));
    }
    const auto map = rows.find(keys::kMap);
    count(map != rows.end() && map->second == platform::StoreValue(std::string("Street3")));
    return reset == 0 ? Outcome::Played : played == 0 ? Outcome::Reset : Outcome::Mixed;
}

TEST(SavesSurviveKills, EachResetIsAllOrNothingWhenKilledRightAfterAnyWrite) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "the full reset" : "the progress reset");
        std::vector<Outcome> outcomes;
        // Each round starts a new child and lets it write once more than the last. The empty check
        // must come first, as back() needs an element.
        for (std::uint64_t n = 1; outcomes.empty() || outcomes.back() != Outcome::Reset; ++n) {
            SCOPED_TRACE("killed after write " + std::to_string(n));
            ASSERT_LT(n, 100u) << "the reset never finished";
            const std::string name = "killed-reset";
            platform::test::ChildGuard child{fork()};
            ASSERT_GE(child.pid, 0);
            if (child.pid == 0) {
                platform::test::FaultyDisk disk({});
                HeadlessGame game(name);
                if (!game.session) {
                    _exit(2);
                }
                platform::World& world = game.session->world();
                playedGame(world.store());
                // Moves the played rows out of the journal first, so the writes counted from here
                // on belong to the reset.
                world.store().checkpoint();
                // The limit is a total since the disk was set up: after 40 writes, n = 3 ends the
                // child at the 43rd.
                disk.setFaults({.exitAfterWrites = disk.writes() + n});
                full ? Setting::ReSetAll(world) : Setting::ReSet(world);
                // Code 3 means the reset returned before its nth write, and 2 that the game did
                // not open. The store is not closed, so the reset must have reached the files by
                // itself.
                _exit(3);  // it finished before the kill
            }
            int status = 0;
            ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
            child.pid = 0;
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2);
            platform::Log quiet;
            const platform::ProgressStore stored(
                platform::openSqliteStoreBackend(dataOf(name) / "progress.db", quiet));
            outcomes.push_back(outcomeOf(stored.rows(), full));
            if (!full) {
                EXPECT_EQ(stored.getInt(keys::achievement(1)), 1) << "achievements stay";
            }
            ASSERT_NE(outcomes.back(), Outcome::Mixed);
            // A reset that has returned must already be in the files; this also ends the loop.
            if (WEXITSTATUS(status) == 3) {
                ASSERT_EQ(outcomes.back(), Outcome::Reset);
            }
        }
        // The loop stops at the first Reset and Mixed fails at once, so two outcomes mean that at
        // least one kill left the played game whole.
        EXPECT_GE(outcomes.size(), 2u) << "a kill inside the reset was tried";
    }
}

}  // namespace
}  // namespace zhuxi::test
