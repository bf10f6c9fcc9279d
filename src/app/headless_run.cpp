/*
 * Plays one scene without a window for a bounded number of fixed-length frames and reports the
 * outcome as an exit code. runHeadless settles the data folder, the log, the input script and the
 * record file first, so a problem with any of them ends the run before a world exists. It then
 * joins store, random, content, audio, tweens and physics to one World, loads the scene and steps
 * it. The parts are locals handed over by reference or raw pointer, so the order of declaration
 * matters: what the world is given is declared before it and destroyed after it.
 */
#include "app/headless_run.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "platform/audio/audio_device.h"
#include "platform/content/content_loader.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/random/random.h"
#include "platform/store/progress_store.h"
#include "platform/tween/tween_runner.h"
#include "platform/system/data_folder.h"

namespace zhuxi {
namespace {

// A folder given in the options wins over the platform's default. create_directories sets no error
// for a folder that already exists, so repeated runs pass. An empty result means the reason has
// already gone to `messages`.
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

// Null stands both for a file that cannot be opened and for a script with errors. The parser's
// errors are all printed before the result is judged, so one run shows every bad entry.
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

// Writes the rows as one JSON object in the order the store yields them. An integer 7 under key
// "a" becomes "a": {"type": "int", "value": 7}. A file that cannot be opened leaves the stream
// failed, which makes the result false.
bool dumpStore(const platform::ProgressStore& store, const std::filesystem::path& file) {
    nlohmann::ordered_json dump = nlohmann::ordered_json::object();
    for (const auto& [key, value] : store.rows()) {
        nlohmann::ordered_json row;
        std::visit(
            [&row](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The type is chosen at compile time for each alternative of the variant; whatever
                // is neither a 32-bit integer nor a float is labelled "string", so a new
                // alternative would need its own branch here.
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

int runHeadless(const Options& options, const platform::ComponentRegistry& registry,
                std::ostream& messages) {
    const std::optional<std::filesystem::path> data = dataFolder(options, messages);
    if (!data) {
        return 1;
    }

    platform::Log log;
    log.addSink(std::make_shared<platform::StderrLogSink>());
    // Without a log file in the options the log lands beside progress.db, which is why the data
    // folder has to be settled first.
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

    platform::ProgressStore store(platform::openSqliteStoreBackend(*data / "progress.db", log));
    platform::Random random(options.seed);
    platform::ContentLoader content(options.contentDir, registry);
    // Headless runs are heard by nobody: the null device keeps the state tests read.
    std::unique_ptr<platform::AudioDevice> audio =
        platform::makeNullAudioDevice({options.contentDir, log});
    platform::TweenRunner tweens;
    platform::World world({registry, log, store, random});
    world.setSceneSource(&content);
    world.setService<platform::AudioDevice>(audio.get());
    platform::PhysicsWorld physics(world);
    world.setTweens(&tweens);
    world.setService<platform::TweenRunner>(&tweens);
    world.setScreenSize(options.screen);
    if (input) {
        world.setInputSource(input.get());
    }
    if (recorder) {
        // The observer holds `recorder` by reference, so it must stay engaged for as long as the
        // world can deliver input.
        world.setInputObserver(
            [&recorder](double time, const platform::InputEvent& e) { recorder->record(time, e); });
    }

    if (!world.loadSceneNow(options.scene)) {
        messages << "zhuxi: cannot start scene \"" << options.scene << "\" from "
                 << options.contentDir << "\n";
        return 1;
    }
    const std::uint64_t frames =
        options.frames.value_or(static_cast<std::uint64_t>(std::llround(options.seconds * 60)));
    std::uint64_t ran = 0;
    // The game may quit early, so `ran` can end below `frames`, and it is `ran` that gets
    // reported. Audio is updated after the step and so sees the world as that frame left it.
    while (ran < frames && !world.quitRequested()) {
        world.step(kHeadlessFrameTime);
        audio->update(world);
        ++ran;
    }
    messages << "zhuxi: ran " << ran << " headless frames of scene \"" << options.scene
             << "\", now in \"" << world.activeSceneName() << "\"\n";

    // Taken after the last frame, so the dump shows what the run left in the store. A failed dump
    // fails the whole run, even though its frames were played.
    if (options.dumpStore && !dumpStore(store, *options.dumpStore)) {
        messages << "zhuxi: cannot write store dump " << *options.dumpStore << "\n";
        return 1;
    }
    return 0;
}

}  // namespace zhuxi
