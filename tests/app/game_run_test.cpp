/*
 * Plays whole game runs, from command-line arguments to exit code, and checks that they repeat
 * exactly and that failures are reported. Arguments go through `parseOptions`, then `runGame`
 * plays a small probe scene whose component writes what it sees to the store and the log. The
 * fixture folds both files into one hash, so two runs are compared with a single number. The
 * window test opens a `GameRun` instead and steps it by hand, to look at the session between
 * frames. The last test checks the option parser alone.
 */
#include "app/game_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/game_session.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/render/bitmap.h"
#include "platform/store/progress_store.h"

namespace zhuxi {
namespace {

using platform::Key;

/// Turns everything a run depends on (input, time, randomness, delayed calls) into store keys
/// and log lines, so that the run's outcome shows any difference between two runs.
struct InputProbe : platform::Component {
    // The draw for "Luck" comes before those of the ticks, and they share one random sequence, so
    // moving or adding a draw changes the later numbers and with them the pinned hash.
    void start() override {
        world().store().setFloat("Luck", world().random().range(0.0f, 1.0f));
        invoke("Tick", 0.5f);
    }
    // Position and frame number go into the log line, so a press that arrives one frame late
    // already changes the hash, even when the count of presses stays the same.
    void update() override {
        const platform::InputState& in = world().input();
        if (in.pointerWentDown()) {
            const platform::Vec2 p = in.pointerPosition();
            world().store().setInt("Presses", world().store().getInt("Presses") + 1);
            world().log().info("press " + std::to_string(p.x) + " " + std::to_string(p.y) +
                               " frame " + std::to_string(world().time().frameCount));
        }
        if (in.keyWentDown(Key::P)) {
            world().store().setString("LastKey", "P");
        }
    }
    // Re-arms itself, so it runs about every 0.5 s until the run ends. As each tick also takes a
    // random number, a lost or extra delayed call shows in the values logged after it too.
    void Tick() {
        world().log().info("tick " + std::to_string(world().random().range(0, 1000)));
        invoke("Tick", 0.5f);
    }
};

// Mixes in one byte at a time: xor, then a multiplication that wraps modulo 2^64. Passing an
// earlier result as `h` continues that hash over a second text. The pinned outcome below depends
// on both constants.
std::uint64_t fnv1a(const std::string& text, std::uint64_t h = 1469598103934665603ull) {
    // Bytes are taken as unsigned: where `char` is signed, those from 0x80 up would otherwise be
    // sign-extended and flip the high bits of `h`.
    for (unsigned char c : text) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

// Reads in binary mode, so line endings count in the hash as they are on disk. A file that cannot
// be opened gives an empty string, not an error.
std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class HeadlessRunTest : public ::testing::Test {
protected:
    HeadlessRunTest() {
        // The name given here has to match the string that the probe passes to `invoke`.
        registry.add<InputProbe>("InputProbe").operation("Tick", &InputProbe::Tick);
        // A run that was killed skips the destructor; its leftovers would otherwise be found by
        // this one.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~HeadlessRunTest() override { std::filesystem::remove_all(dir); }

    /// Runs the probe scene in a fresh data folder; the outcome is the hash of the store dump
    /// and the log.
    std::uint64_t run(const std::string& name, std::vector<std::string> extra) {
        // The name keeps runs of one test apart: a second run under the same name would start
        // among the files of the first.
        const std::filesystem::path data = dir / name;
        std::vector<std::string> args = {"--headless",
                                         "--scene",
                                         "Probe",
                                         "--seconds",
                                         "3",
                                         "--data-dir",
                                         data.string(),
                                         "--dump-store",
                                         (data / "store.json").string(),
                                         "--log",
                                         (dir / (name + ".log")).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        ParsedOptions parsed = parseOptions(args, fixtures);
        EXPECT_TRUE(parsed.errors.empty());
        std::ostringstream messages;
        EXPECT_EQ(runGame(parsed.options, registry, messages), 0) << messages.str();
        lastLog = slurp(dir / (name + ".log"));
        // The store is hashed first and the log continues from that value, so the order is part of
        // the pinned number.
        return fnv1a(lastLog, fnv1a(slurp(data / "store.json")));
    }

    const std::filesystem::path fixtures =
        std::filesystem::path(ZHUXI_SOURCE_DIR) / "tests/fixtures/headless";
    // Named after the running test, so that tests run side by side in separate processes do not
    // delete each other's folders.
    const std::filesystem::path dir =
        std::filesystem::path(ZHUXI_TEST_BINARY_DIR) /
        ("headless-" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    platform::ComponentRegistry registry;
    // Overwritten by every `run`; a test that needs an earlier log has to copy it first.
    std::string lastLog;
};

TEST_F(HeadlessRunTest, AReplayedRunEndsInTheSameStoreAndLogEveryTime) {
    const std::string session = (fixtures / "session.txt").string();
    const std::uint64_t first = run("first", {"--seed", "7", "--input", session});
    const std::string firstLog = lastLog;
    EXPECT_EQ(run("second", {"--seed", "7", "--input", session}), first);
    // Shows that the hash does react to the random numbers; without this, a hash that ignored them
    // would pass the check above.
    EXPECT_NE(run("other-seed", {"--seed", "8", "--input", session}), first);
    // Pinned: a change here means runs no longer repeat what they did before (frame timing,
    // input sampling, delayed calls or the random mapping changed).
    EXPECT_EQ(first, 0xf71d607332fffbe2ull) << std::hex << "0x" << first << "\n" << firstLog;

    // Equal hashes would also come from runs that both missed their input, so the count is checked
    // in the dump itself. The text has to match with its line breaks and indentation.
    const std::string presses = slurp(dir / "first/store.json");
    EXPECT_NE(presses.find(R"("Presses": {
    "type": "int",
    "value": 3
  })"),
              std::string::npos)
        << presses;
}

// Neither run names a seed, so the match also relies on the random numbers being the same from run
// to run without one.
TEST_F(HeadlessRunTest, ARecordedSessionReplaysToTheSameOutcome) {
    const std::string session = (fixtures / "session.txt").string();
    const std::string recording = (dir / "recorded.txt").string();
    const std::uint64_t live = run("live", {"--input", session, "--record", recording});
    EXPECT_EQ(run("replayed", {"--input", recording}), live);
}

TEST_F(HeadlessRunTest, BadInputLinesAreReportedWithTheirNumbers) {
    const std::filesystem::path bad = dir / "bad.txt";
    std::ofstream(bad) << "0.5 tap 1 2\n1.0 jump\n0.2 key P\n";
    ParsedOptions parsed = parseOptions({"--headless", "--scene", "Probe", "--data-dir",
                                         (dir / "d").string(), "--input", bad.string()},
                                        fixtures);
    std::ostringstream messages;
    EXPECT_EQ(runGame(parsed.options, registry, messages), 2);
    EXPECT_NE(messages.str().find("line 2:"), std::string::npos) << messages.str();
    EXPECT_NE(messages.str().find("line 3:"), std::string::npos) << messages.str();
}

TEST_F(HeadlessRunTest, RunsThatCannotDoWhatTheyWereAskedSaySo) {
    std::filesystem::create_directories(dir / "a folder");
    // A path below a plain file cannot be created by any user, whereas permission bits would not
    // stop a test run as root.
    std::ofstream(dir / "not a folder") << "a file";
    const std::string data = (dir / "d").string();
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--input", (dir / "a folder").string()}, 2, "is a folder"},
        {{"--seconds", "1", "--screenshot-at", "0.5", (dir / "early.png").string(),
          "--screenshot-at", "5", (dir / "late.png").string()},
         1,
         "late.png\": the run ended at 1"},
        // As a read-only data folder does: the game still runs, the log goes to stderr.
        {{"--log", (dir / "not a folder" / "zhuxi.log").string()}, 0, "standard error only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"--headless", "--scene", "Probe", "--data-dir", data};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ParsedOptions parsed = parseOptions(args, fixtures);
        // The arguments themselves are valid, so the exit codes and messages below come from the
        // run, not from parsing.
        ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
        std::ostringstream messages;
        EXPECT_EQ(runGame(parsed.options, registry, messages), c.exitCode) << messages.str();
        EXPECT_NE(messages.str().find(c.message), std::string::npos) << messages.str();
    }
    // The picture due at 0.5 s is kept although the run fails over the one due at 5 s.
    EXPECT_TRUE(std::filesystem::exists(dir / "early.png"));
}

TEST_F(HeadlessRunTest, AScriptedWindowRunStepsEvenFramesAndStillEndsOnQuit) {
    // No display needed. SDL's dummy video and its own renderer load no GL driver: the offscreen
    // video opens EGL, and Mesa leaks a few strings that the leak checker cannot name.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // The last argument 0 leaves a value already in the environment in place, so a driver can
    // still be chosen from outside.
    setenv("SDL_RENDER_DRIVER", "software", 0);
    // 600 seconds is far beyond the 90 frames stepped below, so only the quit can finish this run.
    const ParsedOptions parsed = parseOptions(
        {"--fixed-step", "--window", "320x180", "--scene", "Probe", "--seconds", "600",
         "--data-dir", (dir / "w").string(), "--input", (fixtures / "session.txt").string()},
        fixtures);
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    std::ostringstream messages;
    int exitCode = 0;
    const std::unique_ptr<GameRun> run =
        GameRun::open(parsed.options, registry, messages, exitCode);
    ASSERT_TRUE(run) << messages.str();
    // No `--headless` was given, so this means that no window could be opened.
    if (run->headless()) {
        GTEST_SKIP() << "no window here: " << messages.str();
    }
    for (int frame = 0; frame < 90; ++frame) {
        run->step();
    }
    EXPECT_NEAR(run->session().world().time().time, 1.5, 1e-4) << "every frame 1/60 s";
    EXPECT_EQ(run->session().store().getInt("Presses"), 2) << "the script's, by 1.5 s";
    ASSERT_FALSE(run->finished());
    // The window's input is not the one playing, yet the system's quit still ends the run.
    std::raise(SIGTERM);
    // SDL turns the signal into a quit event, which is seen only when the next step reads events.
    run->step();
    EXPECT_TRUE(run->finished());
}

// At 90 pixels high, a 16:9 picture is 160 wide, which leaves (9000 - 160) / 2 = 4420 on either
// side; the file holds the picture without those margins.
TEST_F(HeadlessRunTest, AScreenWiderThanAnyPhoneIsDrawnWhenAScreenshotAsks) {
    const std::filesystem::path shot = dir / "wide.png";
    const ParsedOptions parsed = parseOptions(
        {"--headless", "--scene", "Probe", "--frames", "3", "--data-dir", (dir / "d").string(),
         "--screen", "9000x90", "--screenshot-at", "0", shot.string()},
        fixtures);
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    std::ostringstream messages;
    ASSERT_EQ(runGame(parsed.options, registry, messages), 0) << messages.str();
    const std::optional<platform::Bitmap> picture = platform::loadPng(shot);
    ASSERT_TRUE(picture);
    // The 16:9 picture from the middle of the screen, 4420 pixels in.
    EXPECT_EQ(picture->width, 160);
    EXPECT_EQ(picture->height, 90);
}

TEST_F(HeadlessRunTest, AnUnknownStartSceneFailsTheRun) {
    ParsedOptions parsed = parseOptions(
        {"--headless", "--scene", "Nowhere", "--data-dir", (dir / "d").string()}, fixtures);
    std::ostringstream messages;
    // The options parse, and the scene is missed only when the run starts: exit code 1, where
    // unusable input gives 2.
    EXPECT_EQ(runGame(parsed.options, registry, messages), 1);
    EXPECT_NE(messages.str().find("cannot start scene \"Nowhere\""), std::string::npos);
}

// The size cases test both limits: 32769x100 breaks only the side limit, while 23171x23171 is
// 536895241 pixels and breaks only the area limit. In the last case 84 bytes are cut to 13 whole
// characters of 3 bytes each, so no character is split.
TEST(Options, CommandLineErrorsAreNamed) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "ten"}, "bad value for --frames: \"ten\""},
        {{"--seconds", "-1"}, "bad value for --seconds"},
        {{"--screen", "1920"}, "bad value for --screen"},
        {{"--seed", "-3"}, "bad value for --seed"},
        {{"--frames", "5", "--seconds", "2"}, "not both"},
        {{"--fullscreen"}, "unknown option \"--fullscreen\""},
        {{"--screen", "46341x46341"}, "each side 1 to 32768, at most 536870911 pixels"},
        {{"--screen", "32769x100"}, "bad value for --screen: \"32769x100\""},
        {{"--screen", "23171x23171"}, "bad value for --screen: \"23171x23171\""},
        {{"--window", "0x360"}, "bad value for --window: \"0x360\" (WxH"},
        // A long bad word is cut, at a character, and its length given.
        {{"--frames", std::string(5000, '9') + "x"}, "99\"... (5001 bytes)"},
        {{"--" + std::string(300, 'z')}, "zz\"... (302 bytes)"},
        {{"--screenshot-at", std::string(1000, '1') + "s", "f.png"},
         "11\"... (1001 bytes) \"f.png\""},
        {{"--seed", "夏天夏天夏天夏天夏天夏天夏天夏天夏天夏天夏天夏天夏天夏天"},
         "\"夏天夏天夏天夏天夏天夏天夏\"... (84 bytes)"},
    };
    for (const auto& c : cases) {
        const ParsedOptions parsed = parseOptions(c.args, "content");
        // Exactly one error per case: a bad value must not set off follow-up errors, and
        // `errors[0]` below needs it to exist.
        ASSERT_EQ(parsed.errors.size(), 1u) << c.error;
        EXPECT_NE(parsed.errors[0].find(c.error), std::string::npos) << parsed.errors[0];
        EXPECT_LT(parsed.errors[0].size(), 120u) << parsed.errors[0];
    }
    const Options o =
        parseOptions({"--headless", "--frames", "12", "--screen", "852x480", "--seed", "9"}, "c")
            .options;
    EXPECT_TRUE(o.headless);
    // `--headless` does not switch on the fixed step by itself.
    EXPECT_FALSE(o.fixedStep);
    EXPECT_EQ(o.frames, 12u);
    EXPECT_EQ(o.screen, (platform::Vec2{852, 480}));
    EXPECT_EQ(o.seed, 9u);
    EXPECT_FALSE(o.window);
    const Options soak =
        parseOptions({"--fixed-step", "--window", "640x360", "--seconds", "30"}, "c").options;
    EXPECT_TRUE(soak.fixedStep);
    EXPECT_EQ(soak.window, (platform::Vec2{640, 360}));
    // The largest size at full width: 32768 x 16383 is 536838144 pixels, and one more row would
    // make 536870912, one over the limit.
    EXPECT_EQ(parseOptions({"--screen", "32768x16383"}, "c").options.screen,
              (platform::Vec2{32768, 16383}));
}

}  // namespace
}  // namespace zhuxi
