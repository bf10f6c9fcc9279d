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
#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/log/log.h"
#include "platform/render/window.h"
#include "platform/store/progress_store.h"
#include "platform/ui/screen.h"

namespace zhuxi {
namespace {

constexpr int kSuspendedWaitMs = 250;

std::unique_ptr<platform::ScriptedInput> readInput(const std::filesystem::path& file,
                                                   std::ostream& messages) {
    std::error_code ec;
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
        std::istringstream lines(parsed.error());
        for (std::string line; std::getline(lines, line);) {
            messages << file.string() << ": " << line << "\n";
        }
        return nullptr;
    }
    return std::make_unique<platform::ScriptedInput>(std::move(*parsed));
}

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
    return static_cast<bool>(out);
}

}  // namespace

int runGame(const Options& options, const platform::ComponentRegistry& registry,
            std::ostream& messages) {
    std::unique_ptr<platform::ScriptedInput> input;
    if (options.input) {
        input = readInput(*options.input, messages);
        if (!input) {
            return 2;
        }
    }
    std::ofstream recordFile;
    std::optional<platform::InputRecorder> recorder;
    if (options.record) {
        recordFile.open(*options.record, std::ios::binary | std::ios::trunc);
        if (!recordFile) {
            messages << "zhuxi: cannot write record file " << *options.record << "\n";
            return 1;
        }
        recorder.emplace(recordFile);
    }

    std::unique_ptr<platform::Window> window;
    if (!options.headless) {
        platform::WindowSettings settings;
        settings.title = "竹溪村的夏天";
        auto opened = platform::openWindow(settings);
        if (opened) {
            window = std::move(*opened);
        } else {
            messages << "zhuxi: cannot open a window (" << opened.error()
                     << "), running headless\n";
        }
    }
    const bool headless = !window;
    std::unique_ptr<GameSession> session = GameSession::open(
        options, registry, window.get(), messages,
        std::make_shared<platform::RepeatFoldingSink>(std::make_shared<platform::StderrLogSink>()));
    if (!session) {
        return 1;
    }
    platform::World& world = session->world();
    if (input) {
        world.setInputSource(input.get());
    } else if (window) {
        world.setInputSource(&window->input());
    }
    if (recorder) {
        world.setInputObserver(
            [&recorder](double time, const platform::InputEvent& e) { recorder->record(time, e); });
    }

    if (!world.loadSceneNow(options.scene)) {
        messages << "zhuxi: cannot start scene \"" << options.scene << "\" from "
                 << options.contentDir << "\n";
        return 1;
    }
    // Play runs until the window closes unless a length is asked for.
    const std::uint64_t frames =
        options.frames ? *options.frames
        : headless || options.seconds
            ? static_cast<std::uint64_t>(std::llround(options.seconds.value_or(10) * 60))
            : std::numeric_limits<std::uint64_t>::max();
    FrameClock clock;
    std::uint64_t ran = 0;
    while (ran < frames && !world.quitRequested() && !(window && window->closeRequested())) {
        if (window && world.suspended()) {
            // Nothing moves until the player is back: sleep until the system has news.
            window->waitForEvent(kSuspendedWaitMs);
        }
        session->step(headless ? kHeadlessFrameTime : clock.next());
        ++ran;
    }
    messages << "zhuxi: ran " << ran << (headless ? " headless" : "") << " frames of scene \""
             << options.scene << "\", now in \"" << world.activeSceneName() << "\"\n";
    for (const std::string& error : session->screen().errors()) {
        messages << "zhuxi: screenshot failed: " << error << "\n";
    }
    const auto untaken = session->screen().pendingScreenshots();
    for (const auto& [seconds, file] : untaken) {
        messages << "zhuxi: no screenshot " << file << ": the run ended at " << world.time().time
                 << " s, before " << seconds << " s\n";
    }

    if (options.dumpStore && !dumpStore(session->store(), *options.dumpStore)) {
        messages << "zhuxi: cannot write store dump " << *options.dumpStore << "\n";
        return 1;
    }
    return untaken.empty() ? 0 : 1;
}

}  // namespace zhuxi
