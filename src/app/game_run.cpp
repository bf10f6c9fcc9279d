#include "app/game_run.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include "platform/audio/audio_device.h"
#include "platform/content/content_loader.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/random/random.h"
#include "platform/render/animator.h"
#include "platform/render/font.h"
#include "platform/render/render_device.h"
#include "platform/render/texture_cache.h"
#include "platform/render/window.h"
#include "platform/store/progress_store.h"
#include "platform/system/app_data_folder.h"
#include "platform/system/data_folder.h"
#include "platform/tween/tween_runner.h"
#include "platform/ui/display.h"
#include "platform/ui/screen.h"

namespace zhuxi {
namespace {

std::optional<std::filesystem::path> dataFolder(const Options& options, std::ostream& messages) {
    std::optional<std::filesystem::path> dir = options.dataDir;
    if (!dir) {
        dir = platform::defaultDataFolder();
    }
    if (!dir) {
        messages << "zhuxi: no data folder available; pass --data-dir DIR\n";
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    if (ec) {
        messages << "zhuxi: cannot create data folder " << *dir << ": " << ec.message() << "\n";
        return std::nullopt;
    }
    return dir;
}

std::unique_ptr<platform::ScriptedInput> readInput(const std::filesystem::path& file,
                                                   std::ostream& messages) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        messages << "zhuxi: cannot read input file " << file << "\n";
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    platform::ParsedInputScript parsed = platform::parseInputScript(text.str());
    for (const std::string& error : parsed.errors) {
        messages << file.string() << ": " << error << "\n";
    }
    if (!parsed.ok()) {
        return nullptr;
    }
    return std::make_unique<platform::ScriptedInput>(std::move(parsed.entries));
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

/// Frame times of play: measured, capped at 60 frames a second and clamped to 0.1 s so that a
/// stall does not skip whole sequences.
class FrameClock {
public:
    float next() {
        using namespace std::chrono;
        auto now = steady_clock::now();
        const auto minimum = duration<double>(1.0 / 60);
        if (now - last_ < minimum) {
            std::this_thread::sleep_for(minimum - (now - last_));
            now = steady_clock::now();
        }
        const double elapsed = duration<double>(now - last_).count();
        last_ = now;
        return static_cast<float>(std::min(elapsed, 0.1));
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

int runGame(const Options& options, const platform::ComponentRegistry& registry,
            std::ostream& messages) {
    const std::optional<std::filesystem::path> data = dataFolder(options, messages);
    if (!data) {
        return 1;
    }

    platform::Log log;
    log.addSink(std::make_shared<platform::StderrLogSink>());
    const std::filesystem::path logPath = options.logFile.value_or(*data / "zhuxi.log");
    auto logFile = std::make_shared<platform::FileLogSink>(logPath);
    if (!logFile->ok()) {
        messages << "zhuxi: cannot write log file " << logPath << "\n";
        return 1;
    }
    log.addSink(logFile);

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
        std::string error;
        window = platform::openWindow({}, error);
        if (!window) {
            messages << "zhuxi: cannot open a window (" << error << "), running headless\n";
        }
    }
    const bool headless = !window;
    std::unique_ptr<platform::RenderDevice> software;
    if (headless) {
        // Headless runs draw only the frames a screenshot asks for, in software.
        std::string error;
        software = platform::createSoftwareDevice(static_cast<int>(options.screen.x),
                                                  static_cast<int>(options.screen.y), error);
        if (!software) {
            log.error("no software renderer for screenshots: " + error);
        }
    }
    platform::RenderDevice* device = window ? &window->device() : software.get();
    std::string fontError;
    std::unique_ptr<platform::FontFamily> fonts = platform::openGameFont(fontError);
    if (!fonts) {
        log.error("texts will not be drawn: " + fontError);
    }

    platform::ProgressStore store(platform::openSqliteStoreBackend(*data / "progress.db", log));
    platform::Random random(options.seed);
    platform::ContentLoader content(options.contentDir, registry);
    // Headless runs are heard by nobody: the null device keeps the state tests read.
    std::unique_ptr<platform::AudioDevice> audio =
        headless ? platform::makeNullAudioDevice({options.contentDir, log})
                 : platform::openAudioDevice({options.contentDir, log});
    platform::TextureCache textures(options.contentDir / "resources", log, device);
    platform::AnimatorControllers controllers(options.contentDir / "resources", log);
    platform::Screen screen(device, textures, fonts.get());
    screen.setDrawEveryFrame(!headless);
    for (const auto& [seconds, file] : options.screenshots) {
        screen.scheduleScreenshot(seconds, file);
    }
    platform::Display display(screen, window.get());
    platform::AppDataFolder dataFolder{*data};
    platform::TweenRunner tweens;
    platform::World world({registry, log, store, random});
    world.setRenderer(&screen);
    world.setService<platform::TextureCache>(&textures);
    world.setService<platform::AnimatorControllers>(&controllers);
    world.setService<platform::Display>(&display);
    world.setService<platform::AppDataFolder>(&dataFolder);
    world.setSceneSource(&content);
    world.setService<platform::AudioDevice>(audio.get());
    platform::PhysicsWorld physics(world);
    world.setTweens(&tweens);
    world.setService<platform::TweenRunner>(&tweens);
    world.setScreenSize(options.screen);
    if (input) {
        world.setInputSource(input.get());
    } else if (window) {
        world.setInputSource(window.get());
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
    const std::optional<std::uint64_t> frames =
        options.frames ? options.frames
        : headless || options.seconds
            ? std::optional<std::uint64_t>(std::llround(options.seconds.value_or(10) * 60))
            : std::nullopt;
    FrameClock clock;
    std::uint64_t ran = 0;
    while ((!frames || ran < *frames) && !world.quitRequested() &&
           !(window && window->closeRequested())) {
        world.step(headless ? kHeadlessFrameTime : clock.next());
        audio->update(world);
        ++ran;
    }
    messages << "zhuxi: ran " << ran << (headless ? " headless" : "") << " frames of scene \""
             << options.scene << "\", now in \"" << world.activeSceneName() << "\"\n";
    for (const std::string& error : screen.errors()) {
        messages << "zhuxi: screenshot failed: " << error << "\n";
    }

    if (options.dumpStore && !dumpStore(store, *options.dumpStore)) {
        messages << "zhuxi: cannot write store dump " << *options.dumpStore << "\n";
        return 1;
    }
    return 0;
}

}  // namespace zhuxi
