// The busiest boss frame in the engine: the real Boss scene, played by the game's own session in
// a window with taps that keep the avatar at the left edge, at a fixed 1/60 s a frame so that
// every run plays the same battle. Undrawn and faster than the clock up to the second wave, then
// drawn at 60 frames a second; the frames timed are the wave's steady ones (see kIntoTheWave).
// raw_boss.cpp draws what it drew, recorded here, straight on SDL2.
//
//   zhuxi-boss-engine CONTENT FRAMES [RECORD_DIR]   prints the figures; with RECORD_DIR it
//                                                   also writes the frames' draws there

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/components.h"
#include "app/game_session.h"
#include "app/options.h"
#include "boss/recording_window.h"
#include "minigames/game_barrage.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/render/window.h"
#include "title/bench_measure.h"

namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60;
// Frames of the second wave drawn at the real clock before the timed ones. The battle up to the
// wave takes a few hundredths of a second undrawn, while sounds play and pictures load at the
// clock's pace: by the end of these 9 s the rain's 10 s loop has been decoded once (later passes
// copy it) and the scene's pictures for later steps are up, as in the wave on a player's device.
// The sky is full of hazards by then, and the timed frames end before the wave does (959 frames).
constexpr int kIntoTheWave = 540;

/// A tap at the screen's left edge every 0.3 s: the narration moves on, and the avatar stands
/// where few hazards fall.
std::string edgeTaps() {
    std::string script;
    for (int i = 0; i < 400; ++i) {
        script += std::to_string(0.5 + 0.3 * i) + " tap 2 300\n";
    }
    return script;
}

zhuxi::GameBarrage* director(platform::World& world) {
    platform::SceneObject* camera = world.find("Main Camera");
    return camera ? camera->getComponent<zhuxi::GameBarrage>() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zhuxi;
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: zhuxi-boss-engine CONTENT FRAMES [RECORD_DIR]\n";
        return 2;
    }
    const int frames = std::stoi(argv[2]);

    platform::WindowSettings settings;
    settings.title = "boss workload (engine)";
    auto opened = platform::openWindow(settings);
    if (!opened) {
        std::cerr << "zhuxi-boss-engine: needs a window: " << opened.error() << "\n";
        return 1;
    }
    std::unique_ptr<platform::Window> window = std::move(*opened);
    std::unique_ptr<bench::RecordingWindow> recorder;
    if (argc == 4) {
        recorder = std::make_unique<bench::RecordingWindow>(*window);
    }
    platform::ComponentRegistry registry;
    registerAllComponents(registry);
    const fs::path data = fs::temp_directory_path() / ("zhuxi-boss-" + std::to_string(getpid()));
    Options options;
    options.contentDir = argv[1];
    options.dataDir = data;
    std::unique_ptr<GameSession> session = GameSession::open(
        options, registry, recorder ? static_cast<platform::Window*>(recorder.get()) : window.get(),
        std::cerr);
    auto script = platform::parseInputScript(edgeTaps());
    if (!session || !script || !session->world().loadSceneNow("Boss")) {
        return 1;
    }
    platform::ScriptedInput taps(std::move(*script));
    platform::World& world = session->world();
    world.setInputSource(&taps);

    session->screen().setDrawEveryFrame(false);
    for (int f = 0; f < 60 * 90 && !(director(world) && director(world)->GameWay == 3); ++f) {
        session->step(kFrame);
    }
    if (!director(world) || director(world)->GameWay != 3) {
        std::cerr << "zhuxi-boss-engine: the battle did not reach its second wave\n";
        return 1;
    }
    session->screen().setDrawEveryFrame(true);
    bench::FramePacer pacer;
    for (int f = 0; f < kIntoTheWave; ++f) {
        pacer.next();
        session->step(kFrame);
    }
    if (recorder) {
        recorder->start();
    }

    bench::FrameCpu cpu;
    for (int frame = 1; frame <= frames; ++frame) {
        pacer.next();
        session->step(kFrame);
        cpu.frameDone(frame);
    }
    if (director(world)->GameWay != 3) {
        std::cerr << "zhuxi-boss-engine: the timed frames ran past the second wave\n";
        return 1;
    }
    cpu.report();
    session.reset();
    fs::remove_all(data);
    if (recorder && !recorder->write(argv[3])) {
        std::cerr << "zhuxi-boss-engine: cannot write the draws to " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
