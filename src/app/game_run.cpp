/*
 * Carries one run of the game from its options to its exit code. GameRun::open() reads the input
 * script, opens the record file, window and session, connects them and loads the first scene.
 * runGame() then steps the run until its frames are used up, the window closes or the game quits,
 * and finish() reports and writes the store dump. In a web page the run is handed to the page loop
 * instead. Whether the run counts as headless depends on the window actually opened, not only on
 * the option.
 */
#include "app/game_run.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/frame_clock.h"
#include "app/game_session.h"
#include "app/page_loop.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/log/log.h"
#include "platform/render/window.h"
#include "platform/store/progress_store.h"
#include "platform/ui/screen.h"

namespace zhuxi {
namespace {

#ifndef __EMSCRIPTEN__
// Bounds each wait, so that a suspended run still comes round about four times a second to have
// its end tested.
constexpr int kSuspendedWaitMs = 250;
#endif

std::unique_ptr<platform::ScriptedInput> readInput(const std::filesystem::path& file,
                                                   std::ostream& messages) {
    std::error_code ec;
    // On some systems a folder opens as a stream and only fails when read, which would pass for an
    // empty script. With the error code a missing file does not throw; it gives false and is
    // reported by the open test below.
    if (std::filesystem::is_directory(file, ec)) {
        messages << "zhuxi: input file " << file << " is a folder\n";
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        messages << "zhuxi: cannot read input file " << file << "\n";
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = platform::parseInputScript(text.str());
    if (!parsed) {
        // The error may hold several lines, and each is printed with the file's name in front.
        std::istringstream lines(parsed.error());
        for (std::string line; std::getline(lines, line);) {
            messages << file.string() << ": " << line << "\n";
        }
        return nullptr;
    }
    return std::make_unique<platform::ScriptedInput>(std::move(*parsed));
}

// Writes the type beside each value, because JSON has one kind of number and a reader could not
// otherwise tell a stored int from a float.
bool dumpStore(const platform::ProgressStore& store, const std::filesystem::path& file) {
    nlohmann::ordered_json dump = nlohmann::ordered_json::object();
    for (const auto& [key, value] : store.rows()) {
        nlohmann::ordered_json row;
        std::visit(
            [&row](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                row["type"] = std::is_same_v<V, std::int32_t> ? "int"
                              : std::is_same_v<V, float>      ? "float"
                                                              : "string";
                row["value"] = v;
            },
            value);
        dump[key] = std::move(row);
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << dump.dump(2) << "\n";
    // A failed open leaves the stream in a failed state that the write does not clear, so it is
    // caught here too.
    return static_cast<bool>(out);
}

}  // namespace

GameRun::GameRun(const Options& options) : options_(options) {}

// Defaulted here because the header only declares GameSession, and unique_ptr needs the complete
// type to delete it.
GameRun::~GameRun() = default;

std::unique_ptr<GameRun> GameRun::open(const Options& options,
                                       const platform::ComponentRegistry& registry,
                                       std::ostream& messages, int& exitCode) {
    std::unique_ptr<GameRun> run(new GameRun(options));
    // Preset to a failed start, so the early returns below need not set it. Only a bad input
    // script changes it to 2, and 0 is set once the scene has loaded.
    exitCode = 1;
    if (options.input) {
        run->input_ = readInput(*options.input, messages);
        if (!run->input_) {
            exitCode = 2;
            return nullptr;
        }
    }
    if (options.record) {
        run->recordFile_.open(*options.record, std::ios::binary | std::ios::trunc);
        if (!run->recordFile_) {
            messages << "zhuxi: cannot write record file " << *options.record << "\n";
            return nullptr;
        }
        run->recorder_.emplace(run->recordFile_);
    }

    if (!options.headless) {
        platform::WindowSettings settings;
        settings.title = "竹溪村的夏天";
        if (options.window) {
            settings.width = static_cast<int>(options.window->x);
            settings.height = static_cast<int>(options.window->y);
        }
        auto opened = platform::openWindow(settings);
        if (opened) {
            run->window_ = std::move(*opened);
        } else {
            messages << "zhuxi: cannot open a window (" << opened.error()
                     << "), running headless\n";
        }
    }
    // Taken from the outcome: a window that could not be opened leaves a headless run with the
    // fixed frame time.
    run->headless_ = !run->window_;
    run->session_ = GameSession::open(
        options, registry, run->window_.get(), messages,
        std::make_shared<platform::RepeatFoldingSink>(std::make_shared<platform::StderrLogSink>()));
    if (!run->session_) {
        return nullptr;
    }
    platform::World& world = run->session_->world();
    // A script takes precedence over the window's input, even when there is a window.
    if (run->input_) {
        world.setInputSource(run->input_.get());
    } else if (run->window_) {
        world.setInputSource(&run->window_->input());
    }
    if (run->recorder_) {
        // The observer keeps a pointer into the run, which stays valid because the run lives on
        // the heap and only its unique_ptr is moved. The session is declared after the recorder,
        // so it is destroyed first.
        world.setInputObserver(
            [recorder = &*run->recorder_](double time, const platform::InputEvent& e) {
                recorder->record(time, e);
            });
    }

    if (!world.loadSceneNow(options.scene)) {
        messages << "zhuxi: cannot start scene \"" << options.scene << "\" from "
                 << options.contentDir << "\n";
        return nullptr;
    }
    // Play runs until the window closes unless a length is asked for.
    run->frames_ = options.frames ? *options.frames
                   : run->headless_ || options.seconds
                       ? static_cast<std::uint64_t>(std::llround(options.seconds.value_or(10) * 60))
                       : std::numeric_limits<std::uint64_t>::max();
    exitCode = 0;
    return run;
}

bool GameRun::finished() const {
    // A frame count that was asked for wins over seconds, which are taken at 60 frames each: 2.5 s
    // gives 150 frames. A headless run given neither stops after 600.
    return ran_ >= frames_ || (window_ && window_->closeRequested());
}

bool GameRun::quitRequested() const {
    return session_->world().quitRequested();
}

void GameRun::step() {
#ifndef __EMSCRIPTEN__
    if (window_ && session_->world().suspended()) {
        // Nothing moves until the player is back: sleep until the system has news.
        window_->waitForEvent(kSuspendedWaitMs);
    }
#endif
    if (window_ && input_) {
        // The script plays instead of the window's input, but the window's close and the
        // system's quit still end the run.
        windowEvents_.clear();
        // Polled only for its effect on the window; the events collected are dropped at the next
        // step.
        window_->input().poll(session_->world().time().time, windowEvents_);
    }
    // The clock is not asked at all with a fixed step, so such runs neither sleep nor depend on
    // the machine's speed.
    session_->step(headless_ || options_.fixedStep ? kHeadlessFrameTime : clock_.next());
    ++ran_;
}

int GameRun::finish(std::ostream& messages) {
    platform::World& world = session_->world();
    messages << "zhuxi: ran " << ran_ << (headless_ ? " headless" : "") << " frames of scene \""
             << options_.scene << "\", now in \"" << world.activeSceneName() << "\"\n";
    for (const std::string& error : session_->screen().errors()) {
        messages << "zhuxi: screenshot failed: " << error << "\n";
    }
    const auto untaken = session_->screen().pendingScreenshots();
    for (const auto& [seconds, file] : untaken) {
        messages << "zhuxi: no screenshot " << file << ": the run ended at " << world.time().time
                 << " s, before " << seconds << " s\n";
    }
    if (recorder_) {
        recordFile_.flush();
    }
    if (options_.dumpStore && !dumpStore(session_->store(), *options_.dumpStore)) {
        messages << "zhuxi: cannot write store dump " << *options_.dumpStore << "\n";
        return 1;
    }
    // A screenshot still pending means the run was too short for it, which counts as a failed run.
    return untaken.empty() ? 0 : 1;
}

int runGame(const Options& options, const platform::ComponentRegistry& registry,
            std::ostream& messages) {
    int exitCode = 0;
    std::unique_ptr<GameRun> run = GameRun::open(options, registry, messages, exitCode);
    if (!run) {
        return exitCode;
    }
#ifdef __EMSCRIPTEN__
    // The page loop takes ownership of the run, so finish() is not called from here.
    runInPage(std::move(run), messages);
    return 0;
#else
    // Tested before each frame, so a run of 0 frames takes no step but is still reported.
    while (!run->finished() && !run->quitRequested()) {
        run->step();
    }
    return run->finish(messages);
#endif
}

}  // namespace zhuxi
